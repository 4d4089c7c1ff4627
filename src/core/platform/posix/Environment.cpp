/*
 * Answers the process's questions about its surroundings on POSIX: environment variables, the home
 * and XDG folders, the temporary folder, the executable's own path and the user's name. It also
 * makes simple tests and changes on folders and files. Most answers fall back to a fixed default
 * rather than failing. PrivateFolderIn finds or makes a folder below a given base that only the
 * effective user can enter.
 */
#include "platform/Environment.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::optional<std::string> TakePasswordFromEnvironment() {
    // Read once per process: the static is set on the first call and the variable is removed from
    // the environment, so programs started later don't inherit it; every later call returns the
    // same value.
    static const std::optional<std::string> taken = [] {
        constexpr const char* kName = "KELVOBACKUP_PASSWORD";
        const char* value = std::getenv(kName);
        std::optional<std::string> password;
        if (value)
            password = value;
        ::unsetenv(kName);
        return password;
    }();
    return taken;
}

std::string HomeFolder() {
    std::string home = EnvironmentValue("HOME");
    if (!home.empty())
        return home;
    // Without HOME, the user database entry of the real user is asked; "/" is the answer when that
    // gives no folder either.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

namespace {

std::string XdgFolder(const char* variable, const char* fallback) {
    std::string value = EnvironmentValue(variable);
    // Only absolute values count; a relative or empty value falls back to the folder below home.
    if (!value.empty() && value[0] == '/')
        return value;
    return HomeFolder() + "/" + fallback;
}

} // namespace

std::string XdgConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string XdgDataHome() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string XdgRuntimeDir() {
    std::string value = EnvironmentValue("XDG_RUNTIME_DIR");
    // Empty unless the value is absolute and names an existing folder.
    return !value.empty() && value[0] == '/' && IsFolder(value) ? value : "";
}

std::string SystemTempFolder() {
    std::string value = EnvironmentValue("TMPDIR");
    // Trailing slashes are cut but a lone "/" stays: "/var/tmp//" becomes "/var/tmp".
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    return !value.empty() && IsFolder(value) ? value : "/tmp";
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink writes no terminating null, so its count sets the string's length; a failure or an
    // empty result gives an empty path.
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : "";
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    // The folder keeps its trailing slash; a path without any slash, the empty one included, gives
    // "./".
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::optional<std::string> LogonUserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // Names the effective user; a failed lookup, a missing entry or an empty name all give none.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
        !entry.pw_name || !entry.pw_name[0])
        return std::nullopt;
    return std::string(entry.pw_name);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsWritableFolder(const std::string& path) {
    return IsFolder(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool CreateFolders(const std::string& path) {
    if (path.empty())
        return false;
    if (IsFolder(path))
        return true;
    std::string partial;
    size_t start = 0;
    // Makes every prefix that ends at a slash, then the whole path: "/a/b" tries "/a" and then
    // "/a/b", and the empty prefix before the first slash is skipped; parts that exist give EEXIST
    // and are passed over.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        start = slash + 1;
    }
    // EEXIST also comes when a file holds the name, so the result is checked once more.
    return IsFolder(path);
}

bool SetCurrentFolder(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

bool CopyFileIfMissing(const std::string& source, const std::string& target) {
    // An existing target is left alone and reported as false, as is a source that cannot be read.
    if (IsFile(target))
        return false;
    auto data = ReadWholeFile(source);
    if (!data)
        return false;
    // Write beside, then link: link() refuses to replace a file that appeared meanwhile.
    const std::string temporary = target + ".copy-" + std::to_string(::getpid());
    if (!WriteFileAtomically(temporary, *data))
        return false;
    const bool linked = ::link(temporary.c_str(), target.c_str()) == 0;
    ::unlink(temporary.c_str());
    // The temporary name is removed whether or not the link worked; on success the target stays as
    // the file's second name.
    return linked;
}

std::string WithTrailingSlash(std::string path) {
    // Collapses any run of trailing slashes to one: "a//" gives "a/", "/" stays, and an empty path
    // gives "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

namespace {

bool Private(const std::string& folder) {
    struct stat info {};
    // lstat sees a link as a link, so only a real folder of the effective user with no group or
    // other permission bits counts.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

} // namespace

bool IsExecutableFile(const std::string& path) {
    return IsFile(path) && ::access(path.c_str(), X_OK) == 0;
}

void CloseFolder(const std::string& path) {
    struct stat info {};
    // Only a real folder that the effective user owns is narrowed to owner-only.
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
        ::chmod(path.c_str(), 0700);
}

std::string PrivateFolderIn(const std::string& base) {
    if (base.empty())
        return {};
    if (Private(base))
        return base;
    const std::string own = WithTrailingSlash(base) + "kelvobackup-" + std::to_string(::geteuid());
    ::mkdir(own.c_str(), 0700);
    struct stat info {};
    if (::lstat(own.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
        ::chmod(own.c_str(), 0700); // lstat saw no link: the folder itself is closed
    if (Private(own))
        return own;
    // The name is taken: the fresh folder made at an earlier call, else a new one.
    if (DIR* folder = ::opendir(base.c_str())) {
        const std::string prefix = "kelvobackup-" + std::to_string(::geteuid()) + "-";
        std::string found;
        // The first private match in the directory's order is taken.
        while (const dirent* entry = ::readdir(folder))
            if (std::string_view(entry->d_name).substr(0, prefix.size()) == prefix &&
                Private(WithTrailingSlash(base) + entry->d_name)) {
                found = WithTrailingSlash(base) + entry->d_name;
                break;
            }
        ::closedir(folder);
        if (!found.empty())
            return found;
    }
    std::string fresh = own + "-XXXXXX";
    // mkdtemp fills in the six X's and makes the folder owner-only; an empty result means no
    // private folder could be had.
    return ::mkdtemp(fresh.data()) && Private(fresh) ? fresh : std::string();
}

} // namespace kelvo
