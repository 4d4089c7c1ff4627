#pragma once

#include <cstddef>
#include <string>

namespace kelvo {

// The longest task name: its files (".kbt.lock", work names) must still fit
// a file name of 255 bytes.
constexpr size_t kMaxTaskNameBytes = 200;

// Raises an error with the user-visible reason when name cannot be a task
// name: it names the task file, so it must stay inside the tasks folder.
void ValidateTaskName(const std::string& name);

// The text with each control character shown as "?": a name quoted in a
// message never drives the terminal.
std::string Printable(const std::string& text);

// A new GUID in registry text form: {8-4-4-4-12 upper-case hexadecimal digits}.
std::string NewGuidText();

} // namespace kelvo
