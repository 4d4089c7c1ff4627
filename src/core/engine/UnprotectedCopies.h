#pragma once

#include <string>
#include <vector>

namespace kelvo {

// The earlier backups of a set that are not encrypted, beside the encrypted
// form the task now writes ("Zip" or "AES" security, self-extracting or
// not): plain copies, and the archives of the other forms with members in
// the clear. Left from before
// the task was told to encrypt, they keep its data readable to whoever
// holds the medium.
std::vector<std::string> UnprotectedCopies(const std::string& folder, const std::string& setName,
                                           const std::string& security, bool selfExtracting);

} // namespace kelvo
