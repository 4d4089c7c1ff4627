#pragma once

#include <string>

namespace kelvo {

// What a run asks a password for: the host's question says which.
enum class PasswordKind { FtpLogin, ZipSecurity, Decryption };

// The caption of the question: "FTP Password", "ZIP Security" or the
// message table's "Decrypt password".
std::string PasswordCaption(PasswordKind kind);

} // namespace kelvo
