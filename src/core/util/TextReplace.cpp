/*
 * Replaces every occurrence of a pattern, either exactly or in any ASCII letter case; the no-case
 * search compares one window of text at a time.
 */
#include "util/TextReplace.h"

#include <cctype>

namespace kelvo {

namespace {

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

size_t FindNoCase(const std::string& text, std::string_view what, size_t from) {
    for (size_t at = from; at + what.size() <= text.size(); ++at)
        if (EqualsNoCase(std::string_view(text).substr(at, what.size()), what))
            return at;
    return std::string::npos;
}

} // namespace

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position, so the text is returned unchanged.
    if (from.empty())
        return text;
    // The next search starts after the inserted text, so it is never rescanned: replacing "a" by
    // "aa" in "aa" gives "aaaa" and stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string ReplaceAllNoCase(std::string text, std::string_view from, std::string_view to) {
    if (from.empty())
        return text;
    for (size_t at = FindNoCase(text, from, 0); at != std::string::npos;
         at = FindNoCase(text, from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

} // namespace kelvo
