/*
 * Finds and masks control bytes, those below 0x20 plus DEL. Bytes of 0x80 and above pass, because
 * the cast compares them as unsigned.
 */
#include "util/ControlCharacters.h"

#include <algorithm>

namespace kelvo {

namespace {

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

} // namespace

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsControl);
}

std::string Printable(const std::string& text) {
    std::string shown;
    for (const char c : text)
        shown += IsControl(c) ? '?' : c;
    return shown;
}

} // namespace kelvo
