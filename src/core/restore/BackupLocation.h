#pragma once

#include <optional>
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
// A set chosen by its stack's name instead of the newest one; an empty name
// is the set without a stack (a stacking task's first plain set).
using ChosenStack = std::optional<std::string>;
// The archive's file names, the newest stacked one first; one name when
// the task does not stack or a stack is chosen.
std::vector<std::string> ArchiveNames(const KBT& task, const ChosenStack& chosen = std::nullopt);
// The set folders of plain copies, newest stacked one first, as full paths.
std::vector<std::string> SetFolders(const KBT& task, const ChosenStack& chosen = std::nullopt);

} // namespace BackupLocation

} // namespace kelvo
