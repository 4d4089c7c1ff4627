#pragma once

#include "files/zip/ZipReader.h"

#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kelvo {

// What a member brings back, the same in every extraction: a restore, the
// self-extracting stub, a package's files.

// A symbolic link, stored as its text.
bool IsLinkMember(const ZipMember& member);
// A file's permissions: the archive's without setuid, setgid or sticky bits
// (a file from anywhere must not run as whoever extracted it); 0644 when the
// archive keeps none.
mode_t FileModeOf(const ZipMember& member);
// A folder's permissions: the archive's without special bits, the owner's
// own rights always kept; none when the archive keeps none.
std::optional<mode_t> FolderModeOf(const ZipMember& member);
// The modification time, as exact as the archive keeps it.
timespec TimeOf(const ZipMember& member);

// Folders get their facts last and the deepest first: filling a folder
// changes its time.
bool DeeperFirst(const std::string& a, const std::string& b);
// An open folder takes the mode (when the archive keeps one) and the time.
void SettleFolder(int folder, const std::optional<mode_t>& mode, const timespec& modified);

} // namespace kelvo
