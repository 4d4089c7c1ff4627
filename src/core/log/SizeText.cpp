/*
 * Turns byte counts into the short size text of reports: plain bytes below 1 KiB, otherwise the
 * value in KiB, MiB or GiB (powers of 1024) rounded to hundredths, followed by the unit text from
 * the message table. The decimal separator comes from the user's numeric locale, which is read
 * once and then cached.
 */
#include "log/SizeText.h"

#include "log/MessageTable.h"

#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <locale.h>

namespace kelvo {

std::string Hundredths(uint64_t bytes, uint64_t unit, char separator) {
    const long double exact = static_cast<long double>(bytes) / static_cast<long double>(unit);
    // Rounds to whole hundredths first, so the integer part and the fraction come from one rounded
    // value. For example, 1536 bytes in units of 1024 is 1.5, which gives 150 hundredths.
    const uint64_t hundredths = static_cast<uint64_t>(std::llround(exact * 100.0L));
    std::string text = std::to_string(hundredths / 100);
    uint64_t fraction = hundredths % 100;
    if (fraction != 0) {
        text += separator;
        text += static_cast<char>('0' + fraction / 10);
        // The second digit is written only when it is non-zero, so 150 becomes "1.5" rather than
        // "1.50". A fraction of 5 still keeps its leading zero and gives "0.05".
        if (fraction % 10 != 0)
            text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

std::string SizeText(uint64_t bytes, char decimalSeparator) {
    constexpr uint64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    if (bytes == 0)
        return "0 bytes";
    if (bytes < kKB)
        return std::to_string(bytes) + " bytes";
    if (bytes < kMB)
        return Hundredths(bytes, kKB, decimalSeparator) + Msg("_kb");
    if (bytes < kGB)
        return Hundredths(bytes, kMB, decimalSeparator) + Msg("_mb");
    return Hundredths(bytes, kGB, decimalSeparator) + Msg("_gb");
}

std::string SizeText(uint64_t bytes) {
    return SizeText(bytes, UserDecimalSeparator());
}

char UserDecimalSeparator() {
    // The static is set up once, at the first call. Later changes to the environment's locale are
    // not seen.
    static const char separator = [] {
        char result = '.';
        locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
        if (user != static_cast<locale_t>(0)) {
            const char* radix = nl_langinfo_l(RADIXCHAR, user);
            // Only a one-character radix is accepted; an empty or multibyte one leaves '.'. The
            // character is copied before freelocale, because the string belongs to the locale.
            if (radix && radix[0] && !radix[1])
                result = radix[0];
            freelocale(user);
        }
        return result;
    }();
    return separator;
}

} // namespace kelvo
