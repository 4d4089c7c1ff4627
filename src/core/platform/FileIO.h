#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Hands the file to piece as it is read, never through a link; false when
// it cannot be opened or read to its end.
bool ReadInPieces(const std::string& path,
                  const std::function<void(const char* data, size_t size)>& piece);

// Writes a temporary file beside the target, flushes it to disk and renames it
// over the target, so a crash or a full disk never leaves a half-written file
// where a good one was. The temporary file is removed on failure.
bool WriteFileAtomically(const std::string& path, std::string_view data);

// A scratch file of this user's (0600), replaced when it is there and never
// written through a link.
bool WriteScratchFile(const std::string& path, std::string_view text);

} // namespace kelvo
