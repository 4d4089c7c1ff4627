/*
 * Derives what a destination's settings imply: its storage form, whether links stay links, and the
 * archive's file names.
 */
#include "task/TmDestination.h"

namespace kelvo {

int64_t TmDestination::DeriveDtype() const {
    // AES wins over self-extracting, which wins over the archive flag. For example, archive false
    // with FSecurity "AES" still gives kAesArchive.
    if (Archive.FSecurity == "AES")
        return kAesArchive;
    if (Archive.FSelfExtracting)
        return kSelfExtracting;
    return archive ? kZipArchive : kPlainCopies;
}

bool TmDestination::KeepsLinks() const {
    return dtype != kPlainCopies || rb == kLocalFolder || rb == kLanFolder || rb == kRemovableDisk;
}

// For example, folder "/mnt/b" and nameBase "set" give "/mnt/b/set.zip" and "/mnt/b/set.cry". A
// self-extracting archive gives "/mnt/b/set.exe" and leaves FCryName as it was.
void TmDestination::ApplyArchivePath(const std::string& nameBase) {
    std::string folder = Folder.FullName();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const std::string path = folder + nameBase;
    Archive.FArchiveName = archive ? nameBase : "";
    if (Archive.FSelfExtracting) {
        Archive.SetPath(path + ".exe");
    } else {
        Archive.SetPath(path + ".zip");
        Archive.FCryName = path + ".cry";
    }
}

} // namespace kelvo
