#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kelvo {

class KBT;

// A task's settings by the names its settings listing prints: the GENERAL
// fields ("Name", "SetCollision.purge"), the SOURCE ones ("ExclusionMask"),
// the DESTINATION ones ("path", "root.rb", "archive.security") and the FTP
// server's ("ftp.Host"). One vocabulary for reading and changing a task.
namespace TaskSettings {

using Value = std::variant<int64_t, bool, double, std::string>;

// Sets one setting. A text is read by the setting's kind (a whole number,
// true or false, ...); typed values must be of it. Raises
// std::invalid_argument with a text naming the key and what it takes: an
// unknown key, a value of the wrong kind or outside its choices, a setting
// the program keeps itself, a password (never given as an argument).
void Set(KBT& task, const std::string& key, const Value& value);

// The same with a password: only these keys take one.
bool IsSecret(const std::string& key);
void SetSecret(KBT& task, const std::string& key, const std::string& secret);

// What the program keeps itself (counters, times it computes, the storage
// form it derives, the set list, the identifier): read, never set.
bool ProgramKept(const std::string& key);

// Every key Set takes, for the help and for messages.
std::vector<std::string> Keys();

// Brings what follows from the settings in line, as loading the task file
// would: the destination's endpoint kind, the FTP record, the archive's
// path and the storage form.
void Settle(KBT& task);

} // namespace TaskSettings

} // namespace kelvo
