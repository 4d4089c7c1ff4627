#pragma once

#include <optional>
#include <string>

namespace kelvo {

// The value of an environment variable, empty when unset.
std::string EnvironmentValue(const char* name);

// A secret handed over in the environment (KELVOBACKUP_PASSWORD), taken out
// of it at the first call so that no program this one starts inherits it;
// later calls answer the value taken. Call it before any thread starts.
std::optional<std::string> TakePasswordFromEnvironment();

std::string HomeFolder();
std::string XdgConfigHome();
std::string XdgDataHome();
std::string XdgRuntimeDir();    // empty when the session has none
std::string SystemTempFolder(); // $TMPDIR or /tmp, without trailing "/"

std::string ExecutablePath();
std::string ExecutableFolder(); // with a trailing "/"

// The logon name of the process's user; nothing when it cannot be found.
std::optional<std::string> LogonUserName();

bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
bool IsExecutableFile(const std::string& path);
bool IsWritableFolder(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(const std::string& path);
bool SetCurrentFolder(const std::string& path);
// Copies source to target unless target exists; never overwrites, also when
// another process creates target at the same moment.
bool CopyFileIfMissing(const std::string& source, const std::string& target);

// A folder only the user may enter, for work files: base itself when it is
// the user's own and closed to others, else "kelvobackup-<uid>" below it
// (made 0700; a loose one of the user's is closed), else a fresh one with a
// random name when another user holds that name. Never a link. Empty when
// none can be made.
std::string PrivateFolderIn(const std::string& base);
// Closes a folder of the user's to everyone else (0700); others' are left.
void CloseFolder(const std::string& path);

// A folder path with exactly one trailing "/".
std::string WithTrailingSlash(std::string path);

} // namespace kelvo
