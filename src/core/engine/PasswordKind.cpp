/*
 * Maps each password kind to the caption of its question; a value outside the enum gets an empty
 * string.
 */
#include "engine/PasswordKind.h"

#include "log/MessageTable.h"

namespace kelvo {

std::string PasswordCaption(PasswordKind kind) {
    switch (kind) {
    case PasswordKind::FtpLogin:
        return "FTP Password";
    case PasswordKind::ZipSecurity:
        return "ZIP Security";
    case PasswordKind::Decryption:
        return Msg("_DecryptPassword");
    }
    return {};
}

} // namespace kelvo
