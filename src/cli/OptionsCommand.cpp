/*
 * Without arguments, prints every program option as JSON; with KEY=VALUE arguments, sets each one,
 * checks it, saves once and prints the result. Fields come from TOptions::Fields, and each holds a
 * variant of member pointers whose type decides how the text is parsed and how the value is
 * printed. Keys match without regard to case, and the first bad argument stops the command before
 * anything is saved.
 */
#include "Commands.h"
#include "Json.h"

#include "app/IniFile.h"
#include "app/Options.h"
#include "app/StartupSettings.h"
#include "platform/AutostartEntry.h"

#include <iostream>
#include <optional>
#include <strings.h>

namespace kelvo::cli {

namespace {

// Accepts 1, true, yes or on and 0, false, no or off, in any case. Any other text, the empty one
// too, gives none, so the caller can report it.
std::optional<bool> ParseBool(const std::string& text) {
    for (const char* yes : {"1", "true", "yes", "on"})
        if (::strcasecmp(text.c_str(), yes) == 0)
            return true;
    for (const char* no : {"0", "false", "no", "off"})
        if (::strcasecmp(text.c_str(), no) == 0)
            return false;
    return std::nullopt;
}

const TOptions::Field* FindField(const std::string& key) {
    for (const TOptions::Field& field : TOptions::Fields())
        if (::strcasecmp(field.Key, key.c_str()) == 0)
            return &field;
    return nullptr;
}

// Sets one field from its text; false when the text does not fit its type.
bool Assign(TOptions& options, const TOptions::Field& field, const std::string& text) {
    // The visitor receives the member pointer of the field's own type, and the branch is chosen at
    // compile time. For "KEY=Yes" on a bool field, options.*member becomes true; a string field
    // takes the text unchanged, even when it is empty.
    return std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(options.*member)>;
            if constexpr (std::is_same_v<T, bool>) {
                auto value = ParseBool(text);
                if (value)
                    options.*member = *value;
                return value.has_value();
            } else if constexpr (std::is_same_v<T, int64_t>) {
                auto value = IniFile::ParseInteger(text);
                if (value)
                    options.*member = *value;
                return value.has_value();
            } else {
                options.*member = text;
                return true;
            }
        },
        field.Member);
}

// Writes the JSON by hand in Fields order. The separator starts as a newline and becomes ",\n"
// after the first field, so no trailing comma appears.
void PrintOptions(const TOptions& options) {
    std::cout << "{";
    const char* separator = "\n";
    for (const TOptions::Field& field : TOptions::Fields()) {
        std::cout << separator << "  " << JsonString(field.Key) << ": ";
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(options.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    std::cout << (options.*member ? "true" : "false");
                else if constexpr (std::is_same_v<T, int64_t>)
                    std::cout << options.*member;
                else
                    std::cout << JsonString(options.*member);
            },
            field.Member);
        separator = ",\n";
    }
    std::cout << "\n}\n";
}

} // namespace

int RunOptions(const std::vector<std::string>& assignments) {
    const StartupSettings& startup = CurrentStartup();
    TOptions options(startup.InstallPath, startup.LogonUser, TheAutostartEntry());
    for (const std::string& assignment : assignments) {
        // Text without "=" finds no field and is reported as unknown. The value is everything
        // after the first "=", so "A=b=c" gives the value "b=c".
        const size_t eq = assignment.find('=');
        const TOptions::Field* field =
            eq == std::string::npos ? nullptr : FindField(assignment.substr(0, eq));
        if (!field) {
            std::cerr << "Unknown option (KEY=VALUE expected): " << assignment << "\n";
            return kExitUsage;
        }
        if (!Assign(options, *field, assignment.substr(eq + 1))) {
            std::cerr << "Invalid value for " << field->Key << ": " << assignment.substr(eq + 1)
                      << "\n";
            return kExitUsage;
        }
        // A folder is given from "/": the program runs from its data folder.
        const std::string key = field->Key;
        const std::string value = assignment.substr(eq + 1);
        // An empty value passes this check.
        if ((key == "TemporaryPath" || key == "LastLocalFolder") && !value.empty() &&
            value.front() != '/') {
            std::cerr << key << " must be an absolute path (from \"/\"; \"~\" is not expanded).\n";
            return kExitUsage;
        }
        // Only integer fields get a range check, made on the value just assigned; any non-empty
        // text from RangeProblem stops the command.
        if (const auto* number = std::get_if<int64_t TOptions::*>(&field->Member)) {
            const std::string problem = TOptions::RangeProblem(*field, options.**number);
            if (!problem.empty()) {
                std::cerr << problem << "\n";
                return kExitUsage;
            }
        }
    }
    // Without assignments nothing is saved and the options are only printed. A failed save exits
    // with 2.
    if (!assignments.empty() && !options.Save()) {
        std::cerr << "Cannot write " << options.PerUserFileName() << "\n";
        return 2;
    }
    PrintOptions(options);
    return kExitSuccess;
}

} // namespace kelvo::cli
