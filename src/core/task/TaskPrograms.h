#pragma once

#include <string>

namespace kelvo {

// "The program to run before (start) or after the task, PATH, is not there
// or cannot be started (a path without arguments is wanted)".
std::string TaskProgramNotStartedText(const std::string& path, bool start);
// That text when the program cannot be started: not there, not a program,
// or a command line with arguments; empty when it can, or none is set.
std::string TaskProgramProblem(const std::string& path, bool start);

} // namespace kelvo
