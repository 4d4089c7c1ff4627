#pragma once

#include <string>

namespace kelvo {

class KBT;

// Raises with the user-visible reason when the name of a task's backup set
// (ArchiveFolderName) would lead out of its destination or is no name:
// empty, ".", "..", a "/" or a control character.
void ValidateSetName(const std::string& name);

// Raises with the reason when the task's name or its set's name could lead
// out of their folders.
void ValidateTaskNames(const KBT& task);
// ValidateTaskNames, and a source or destination path that is not absolute.
void ValidateTask(const KBT& task);

// Raises with the reason (the line, the element) when the file at path is
// no task file; answers the task name stored in it.
std::string CheckTaskFile(const std::string& path);

// Why the task's own file cannot be what it says (it cannot be read, or its
// XML is broken: a reader takes defaults for what it lost); empty when it is
// sound or not written yet.
std::string TaskFileDamage(const KBT& task);

} // namespace kelvo
