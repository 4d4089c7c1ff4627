#pragma once

#include "Commands.h"

#include <CLI/CLI.hpp>

namespace kelvo::cli {

// The subcommands `new` and `set`, their options written into change.
CLI::App* AddNewCommand(CLI::App& app, TaskChange& change);
CLI::App* AddSetCommand(CLI::App& app, TaskChange& change);

} // namespace kelvo::cli
