#pragma once

#include <optional>
#include <string>

namespace kelvo::cli {

// Where the answers to password questions come from: a file named on the
// command line (its first line), KELVOBACKUP_PASSWORD, or the terminal.
class PasswordSource {
public:
    explicit PasswordSource(std::string file) : file_(std::move(file)) {}
    // None when no source has one (no file, no variable, no terminal).
    std::optional<std::string> Ask(const std::string& prompt) const;

private:
    std::string file_;
};

// A line typed on the terminal, echoed or not; none without a terminal.
std::optional<std::string> AskTerminal(const std::string& prompt, bool echo);

} // namespace kelvo::cli
