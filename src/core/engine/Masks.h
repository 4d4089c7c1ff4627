#pragma once

#include "app/Options.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// Case-insensitive wildcard match: "*" any run of characters, "?" exactly one.
bool WildcardMatch(std::string_view name, std::string_view pattern);

// The folder search's lists: patterns separated by ";" only (a pattern may
// hold spaces; an empty entry matches only an empty name).
std::vector<std::string> SplitMaskList(std::string_view list);
bool MatchesAny(std::string_view name, const std::vector<std::string>& patterns);

// The file filter's membership test: a list with wildcards is split at ";"
// and at runs of blanks (a part in double quotes taken whole, a trailing ";"
// adding an empty pattern) and matched; a list without any is a substring test.
bool InFilterList(std::string_view name, std::string_view list);
std::vector<std::string> SplitFilterList(std::string_view list);

// The options' temporary and useless-file masks joined with ";".
std::string TemporaryMasks(const std::vector<UselessFile>& useless);

// A filter list made ready once: its patterns split, or its text for the
// substring test of a list without wildcards.
struct FilterList {
    std::string Text;
    bool Wildcards = false;
    std::vector<std::string> Patterns;
    FilterList(std::string text = {}); // NOLINT: a list is written as its text
    FilterList(const char* text) : FilterList(std::string(text)) {}
    bool Holds(std::string_view name) const;
};

// The task-wide file filter every file of a backup walk passes through; its
// lists are split once, when it is made (a walk asks it for every file).
struct FileFilter {
    FileFilter() = default;
    FileFilter(std::string inclusion, std::string exclusion, std::string temporary,
               bool excludeTemp);
    FilterList Inclusion, Exclusion, Temporary;
    bool ExcludeTemp = false;
    bool Accepts(std::string_view name) const;
};

struct TmSource;
// A task's filter: its masks, and the options' temporary masks when it
// excludes temporary files (none without options).
FileFilter TaskFileFilter(const TmSource& source, const TOptions* options);

} // namespace kelvo
