/*
 * Checks that a task's before or after program can be started, and words the message when it
 * cannot.
 */
#include "task/TaskPrograms.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace kelvo {

std::string TaskProgramNotStartedText(const std::string& path, bool start) {
    return std::string("The program to run ") + (start ? "before" : "after") + " the task, " +
           path + ", is not there or cannot be started (a path without arguments is wanted)";
}

std::string TaskProgramProblem(const std::string& path, bool start) {
    // No path means no program, so there is no problem. A command line with arguments names no
    // regular file, so it fails here.
    if (path.empty() || (IsRegularFile(path) && IsExecutableFile(path)))
        return {};
    return TaskProgramNotStartedText(path, start);
}

} // namespace kelvo
