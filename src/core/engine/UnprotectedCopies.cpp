#include "engine/UnprotectedCopies.h"

#include "files/zip/ZipReader.h"
#include "platform/FileSystem.h"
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

} // namespace

std::vector<std::string> UnprotectedCopies(const std::string& folder, const std::string& setName,
                                           const std::string& security, bool selfExtracting) {
    std::vector<std::string> found;
    if (security.empty())
        return found;
    const std::string base = ChildPath(folder, setName);
    if (IsDirectory(base))
        found.push_back(base);
    // The archive the task writes now replaces its own name only.
    const std::string current = security == "AES" ? ".kbc" : selfExtracting ? ".exe" : ".zip";
    for (const std::string extension : {".zip", ".exe"})
        if (extension != current && IsRegularFile(base + extension) &&
            HoldsClearMembers(base + extension))
            found.push_back(base + extension);
    return found;
}

} // namespace kelvo
