#pragma once

#include <string>

namespace kelvo {

// The Internet shortcut files of the program folder: "feedback.url" and
// "backup.url" are shipped; "uninstall.url" is written when the welcome
// window first shows.
std::string UninstallShortcutText(int languageId);
// Writes it into the folder (with a trailing "/"); false when it could not.
bool WriteUninstallShortcut(const std::string& folder, int languageId);

// The address an Internet shortcut file points to; empty when it has none
// or cannot be read.
std::string ShortcutAddress(const std::string& path);

} // namespace kelvo
