#pragma once

#include <string>
#include <vector>

namespace kelvo {

class KBT;

// Where a task's backup lives, as its destination settings name it.
namespace BackupLocation {

// The destination folder without a trailing "/".
std::string Folder(const KBT& task);
// Whether the backup is an archive (ZIP, self-extracting or encrypted).
bool IsArchive(const KBT& task);
// ".kbc", ".exe" or ".zip".
std::string ArchiveExtension(const KBT& task);
// The archive's file names, the newest stacked one first; one name when
// the task does not stack.
std::vector<std::string> ArchiveNames(const KBT& task);
// The set folders of plain copies, newest stacked one first, as full paths.
std::vector<std::string> SetFolders(const KBT& task);

} // namespace BackupLocation

} // namespace kelvo
