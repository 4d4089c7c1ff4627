/*
 * Maps original paths named by the user onto what a backup holds, splitting them into entries
 * found and paths missing. ChoosePaths resolves where the chosen set is stored, refusing forms
 * that cannot be listed. It then opens one listing and normalises each path. Lookup finds each
 * path by name in its parent folder's listing.
 */
#include "restore/ChosenPaths.h"

#include "restore/StoredListing.h"
#include "task/KBT.h"
#include "util/PathText.h"

#include <filesystem>
#include <stdexcept>

namespace kelvo {

namespace {

// The entry of a path in its folder's listing; a source folder whose parent
// the listing does not show is known by what it holds.
std::optional<ChosenEntry> Lookup(StoredListing& listing, const std::string& path) {
    const std::string name = NameOfPath(path);
    for (const StoredEntry& entry : listing.List(ParentFolder(path)))
        if (entry.Name == name)
            return ChosenEntry{path, entry.Folder};
    // A source root's parent may not be listed, so a path whose own listing is not empty counts as
    // a folder.
    if (!listing.List(path).empty())
        return ChosenEntry{path, true};
    return std::nullopt;
}

} // namespace

ChosenPaths ChoosePaths(const KBT& task, const std::vector<std::string>& paths,
                        const std::optional<std::string>& stack) {
    const StoredPlace place = StoredPlace::Of(task, stack);
    if (place.Form == StoredPlace::Form::None)
        throw std::runtime_error("What the backup of \"" + task.FGeneral.Name +
                                 "\" holds cannot be looked at (an encrypted archive, or an "
                                 "older set on an FTP server): restore it whole.");
    std::vector<std::string> warnings;
    const std::unique_ptr<StoredListing> listing = StoredListing::Open(place, warnings);
    ChosenPaths chosen;
    for (const std::string& path : paths) {
        // Normalising drops "." and ".." parts and the trailing slash, so "/home/u/./docs/" is
        // looked up as "/home/u/docs".
        const std::string whole =
            WithoutTrailingSlash(std::filesystem::path(path).lexically_normal().string());
        if (auto entry = Lookup(*listing, whole))
            chosen.Entries.push_back(std::move(*entry));
        else
            chosen.Missing.push_back(path);
    }
    return chosen;
}

} // namespace kelvo
