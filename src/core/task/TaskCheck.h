#pragma once

#include <string>

namespace kelvo {

class KBT;

// Raises with the user-visible reason when the name of a task's backup set
// (ArchiveFolderName) would lead out of its destination or is no name:
// empty, ".", "..", a "/" or a control character.
void ValidateSetName(const std::string& name);

// The folder (or archive stem) of a stacked set, "A S", checked: raises when
// the stack name read from a task file would make it lead out of its
// destination or name no set of this task.
std::string StackedSetName(const std::string& setName, const std::string& stack);

// Raises with the reason when the task's name, its set's name or one of its
// stacked sets' names could lead out of their folders.
void ValidateTaskNames(const KBT& task);

// Raises, naming the field, when the archive's security is none of "", "Zip"
// and "AES", or disagrees with the storage form: a damaged or crafted task
// file never makes an encrypted task write in the clear.
void ValidateProtection(const KBT& task);
// ValidateTaskNames, and a source or destination path that is not absolute.
void ValidateTask(const KBT& task);
// One folder however it is spelt: links, "//" and "." resolved (lexically
// for a folder that is not there), no trailing "/".
std::string OneSpelling(const std::string& path);
// Why the task's backups (or its second folder) would lie among the
// program's task files in tasksFolder, or hold that folder (a set replaced
// there would take them away); empty when they would not.
std::string AmongTaskFiles(const KBT& task, const std::string& tasksFolder);

// Raises with the reason (the line, the element) when the file at path is
// no task file; answers the task name stored in it.
std::string CheckTaskFile(const std::string& path);

// Why the task's own file cannot be what it says (it cannot be read, or its
// XML is broken: a reader takes defaults for what it lost); empty when it is
// sound or not written yet.
std::string TaskFileDamage(const KBT& task);

} // namespace kelvo
