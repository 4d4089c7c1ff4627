#pragma once

#include <string>
#include <vector>

namespace kelvo {

// The backups of a set in a destination folder that are not encrypted,
// while the task now encrypts ("Zip" or "AES" security): folders of plain
// copies and archives with members in the clear, stacked ones too. Left
// from before the task was told to encrypt, they keep its data readable to
// whoever holds the medium.
std::vector<std::string> UnprotectedCopies(const std::string& folder, const std::string& setName,
                                           const std::string& security);

} // namespace kelvo
