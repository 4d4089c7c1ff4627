/*
 * Maps an original path to the place a restore writes it, and turns stored archive names back into
 * original paths. The constructor strips trailing slashes from the chosen target and each source
 * folder, and keeps an empty target empty. With an empty target, ForFolder, ForFile and ForMember
 * all give the original path.
 */
#include "restore/RestoreTargets.h"

#include "files/FolderListing.h"
#include "util/TextReplace.h"

#include <sstream>

namespace kelvo {

namespace {

// Whether path lies below folder: a whole-part prefix, in its exact case, as
// the file system tells names apart (Docs and docs are two folders).
bool Below(const std::string& path, const std::string& folder) {
    // The size check and the '/' at folder.size() make this a whole-part match that needs a path
    // strictly below: for folder "/a/b", "/a/bc" and "/a/b" itself both fail.
    return path.size() > folder.size() && path[folder.size()] == '/' && AtOrBelow(path, folder);
}

} // namespace

RestoreTargets::RestoreTargets(std::string target, bool keepFolders,
                               std::vector<std::string> sourceFolders)
    : target_(target.empty() ? target : WithoutTrailingSlash(target)), keepFolders_(keepFolders) {
    for (const std::string& folder : sourceFolders)
        sources_.push_back(WithoutTrailingSlash(folder));
}

std::string RestoreTargets::ForFolder(const std::string& original) const {
    const std::string path = WithoutTrailingSlash(original);
    if (target_.empty())
        return path;
    // Example: target "/r" and original "/home/u/docs/" give "/r/home/u/docs" when folders are
    // kept, else "/r/docs".
    return target_ + (keepFolders_ ? path : "/" + NameOfPath(path));
}

std::string RestoreTargets::ForFile(const std::string& original) const {
    if (target_.empty())
        return original;
    return target_ + (keepFolders_ ? original : "/" + NameOfPath(original));
}

std::string RestoreTargets::ForMember(const std::string& original) const {
    if (target_.empty() || keepFolders_)
        return ForFile(original);
    // The first source folder in the given order that holds the path wins, and a root source
    // folder is passed over. Example: source "/home/u/docs" and original "/home/u/docs/a/b.txt"
    // give "/r/docs/a/b.txt".
    for (const std::string& folder : sources_)
        if (folder != "/" && Below(original, folder))
            return target_ + "/" + NameOfPath(folder) + original.substr(folder.size());
    return target_ + "/" + NameOfPath(original);
}

std::string OriginalOfStored(const std::string& stored) {
    // A "/" is put before the name only when StaysBelow accepts it. Otherwise the empty result
    // tells callers to skip the name.
    return StaysBelow(stored) ? "/" + stored : std::string();
}

bool IsPlugInData(const std::string& stored) {
    return stored == "Plug" || stored.rfind("Plug/", 0) == 0;
}

} // namespace kelvo
