/*
 * Matches file names against ';'-separated wildcard masks and builds a task's file filter from its
 * inclusion, exclusion and temporary masks. FilterList splits a list once, so FileFilter::Accepts
 * can test many names without splitting again. Matching ignores case for ASCII letters, and '?'
 * stands for one byte.
 */
#include "engine/Masks.h"

#include "task/TmSource.h"

namespace kelvo {

namespace {

// Names are UTF-8: case folds for ASCII letters alone, as toupper does there,
// without a call into the locale for every character of every file.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Every byte at or below space, control characters included, counts as a blank.
bool Blank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

bool WildcardMatch(std::string_view name, std::string_view pattern) {
    // Iterative with one backtrack point: linear for every "*" pattern.
    size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    // On a mismatch after a '*', the star takes one more character and matching resumes. Example:
    // for "a.txt" against "*.txt", the star first takes nothing and '.' fails on 'a'. The star
    // then takes "a", and ".txt" matches the rest.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
            ++n;
            ++p;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" holds "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> SplitMaskList(std::string_view list) {
    std::vector<std::string> patterns;
    // An empty list has no patterns. Otherwise every ';' starts a new one, so "a;;b" gives an
    // empty middle pattern, and no blanks are trimmed.
    if (list.empty())
        return patterns;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(';', start);
        patterns.emplace_back(list.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return patterns;
}

bool MatchesAny(std::string_view name, const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns)
        if (WildcardMatch(name, pattern))
            return true;
    return false;
}

std::vector<std::string> SplitFilterList(std::string_view list) {
    // A list without ';' is one pattern, blanks included.
    if (list.find(';') == std::string_view::npos)
        return {std::string(list)};
    std::vector<std::string> parts;
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < list.size() && Blank(list[at]))
            ++at;
    };
    skipBlanks();
    while (at < list.size()) {
        std::string part;
        // A quoted part may hold ';' and blanks: "a b";c* gives a b and c*.
        if (list[at] == '"') {
            for (++at; at < list.size(); ++at) {
                if (list[at] == '"' && at + 1 < list.size() && list[at + 1] == '"')
                    part += list[++at]; // a doubled quote stands for one
                else if (list[at] == '"')
                    break;
                else
                    part += list[at];
            }
            if (at < list.size())
                ++at;
        } else {
            // Unquoted parts end at a ';' or a blank, so blanks also separate parts.
            while (at < list.size() && list[at] != ';' && !Blank(list[at]))
                part += list[at++];
        }
        parts.push_back(std::move(part));
        skipBlanks();
        if (at < list.size() && list[at] == ';') {
            ++at;
            skipBlanks();
            if (at == list.size())
                parts.emplace_back(); // a trailing ";"
        }
    }
    return parts;
}

bool InFilterList(std::string_view name, std::string_view list) {
    // Without '*' or '?', the name is looked for anywhere in the list's text instead of being
    // matched against each part.
    if (list.find_first_of("*?") == std::string_view::npos)
        return list.find(name) != std::string_view::npos;
    for (const std::string& pattern : SplitFilterList(list))
        if (WildcardMatch(name, pattern))
            return true;
    return false;
}

std::string TemporaryMasks(const std::vector<UselessFile>& useless) {
    std::string text;
    for (const UselessFile& entry : useless) {
        // A ';' goes between masks unless the text already ends in one: "*.tmp" and "~*" give
        // "*.tmp;~*".
        if (!text.empty() && text.back() != ';')
            text += ';';
        text += entry.Mask;
    }
    return text;
}

FilterList::FilterList(std::string text)
    : Text(std::move(text)), Wildcards(Text.find_first_of("*?") != std::string::npos) {
    // Only wildcard lists are split; Holds searches plain ones as text.
    if (Wildcards)
        Patterns = SplitFilterList(Text);
}

// As InFilterList, with the list split already.
bool FilterList::Holds(std::string_view name) const {
    if (!Wildcards)
        return Text.find(name) != std::string::npos;
    for (const std::string& pattern : Patterns)
        if (WildcardMatch(name, pattern))
            return true;
    return false;
}

FileFilter::FileFilter(std::string inclusion, std::string exclusion, std::string temporary,
                       bool excludeTemp)
    : Inclusion(std::move(inclusion)), Exclusion(std::move(exclusion)),
      Temporary(std::move(temporary)), ExcludeTemp(excludeTemp) {}

bool FileFilter::Accepts(std::string_view name) const {
    // An empty inclusion list accepts every name; exclusion and temporary masks can then only take
    // names away.
    bool accepted = true;
    if (!Inclusion.Text.empty())
        accepted = Inclusion.Holds(name);
    if (!Exclusion.Text.empty())
        accepted = accepted && !Exclusion.Holds(name);
    if (ExcludeTemp)
        accepted = accepted && !Temporary.Holds(name);
    return accepted;
}

FileFilter TaskFileFilter(const TmSource& source, const TOptions* options) {
    // Without options, no temporary masks apply.
    return {source.InclusionMask, source.ExclusionMask,
            options ? TemporaryMasks(options->UselessFiles) : std::string(), source.ExcludeTemp};
}

} // namespace kelvo
