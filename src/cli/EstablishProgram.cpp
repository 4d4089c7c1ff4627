/*
 * Makes relative paths absolute against the current folder, and sets the start-up settings, with
 * --home handed on through KELVOBACKUP_HOME.
 */
#include "Commands.h"

#include "app/StartupSettings.h"
#include "platform/RegistryStore.h"

#include <cstdlib>
#include <unistd.h>

namespace kelvo::cli {

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    char here[4096];
    // If getcwd fails, for example on a folder path longer than 4096 bytes, the path is returned
    // unchanged.
    return ::getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

void EstablishProgram(const std::string& home) {
    // The last argument 1 replaces any value already in the environment.
    if (!home.empty())
        ::setenv("KELVOBACKUP_HOME", home.c_str(), 1);
    CurrentStartup() = StartupSettings::Establish({}, TheRegistry());
}

} // namespace kelvo::cli
