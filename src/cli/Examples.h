#pragma once

#include <CLI/CLI.hpp>

namespace kelvo::cli {

// Ends every command's help with an example a person can copy, and the
// program's help with all of them: one table, so the two never differ.
void AddExamples(CLI::App& app);

} // namespace kelvo::cli
