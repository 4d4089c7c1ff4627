#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace kelvo {

// The text of a symbolic link; none when path is not one (errno tells).
std::optional<std::string> ReadLink(const std::string& path);
// Whether path is a symbolic link that holds text.
bool SameLink(const std::string& path, const std::string& text);
// Makes path a symbolic link holding text with that modification time:
// made beside it and renamed over what was there. False with errno set
// when it cannot be (EPERM on file systems without links); what was at
// path stays then.
bool PutLink(const std::string& path, const std::string& text, const timespec& modified);

} // namespace kelvo
