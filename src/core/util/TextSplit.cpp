/*
 * Splits text at a separator and drops the empty pieces, and trims the ' ' character (no other
 * blank) from the start or from both ends of a text.
 */
#include "util/TextSplit.h"

namespace kelvo {

std::vector<std::string> SplitNonEmpty(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Letting start reach the size lets the loop take the last piece; in "/home//ann/" the empty
    // pieces at 0, 6 and 11 are skipped.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string WithoutLeadingBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string WithoutBlanks(std::string_view text) {
    std::string kept = WithoutLeadingBlanks(text);
    kept.erase(kept.find_last_not_of(' ') + 1);
    return kept;
}

} // namespace kelvo
