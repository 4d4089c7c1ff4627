#include "engine/UnprotectedCopies.h"

#include "files/FolderListing.h"
#include "files/zip/ZipReader.h"
#include "util/PathText.h"

namespace kelvo {

namespace {

bool HoldsClearMembers(const std::string& archive) {
    try {
        const ZipReader reader(archive);
        for (const ZipMember& member : reader.Members())
            if (!member.IsFolder() && !member.Encrypted)
                return true;
    } catch (const std::exception&) {
        // Not an archive that can be read: nothing to tell of it.
    }
    return false;
}

bool EndsWith(const std::string& name, const std::string& tail) {
    return name.size() > tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::vector<std::string> UnprotectedCopies(const std::string& folder, const std::string& setName,
                                           const std::string& security) {
    std::vector<std::string> found;
    std::vector<ListedEntry> entries;
    if (security.empty() || !ListFolder(folder, entries))
        return found;
    for (const ListedEntry& entry : entries) {
        // The set's own names: "A", or "A" and a stacked set's date, with the
        // extension of an archive.
        const std::string& name = entry.Name;
        const std::string stem = name.substr(0, entry.Folder ? name.size() : name.rfind('.'));
        if (stem != setName && !(stem.rfind(setName + " ", 0) == 0 && EndsWith(stem, ")")))
            continue;
        const std::string path = ChildPath(folder, name);
        // An archive written now is sealed and names no member in the clear.
        if (entry.Folder ||
            ((EndsWith(name, ".zip") || EndsWith(name, ".exe")) && HoldsClearMembers(path)))
            found.push_back(path);
    }
    return found;
}

} // namespace kelvo
