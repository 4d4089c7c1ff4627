/*
 * Decides where the program's read-only files and its self-extracting stub live. They stay beside
 * the executable unless that folder lacks default.kbt and the parent folder's share/kelvobackup/
 * holds it; in that case the prefix layout is used. Both pairs of functions apply that one test,
 * so the files and the stub always switch together.
 */
#include "platform/ProgramFiles.h"

#include "platform/Environment.h"

namespace kelvo {

namespace {

constexpr const char* kMarker = "default.kbt"; // always shipped with the program's files

// "/usr/bin/" -> "/usr/"; the root stays the root.
std::string ParentFolder(const std::string& folder) {
    std::string path = WithTrailingSlash(folder);
    if (path == "/")
        return path;
    // Drops the trailing slash so rfind finds the slash before the last name: "/usr/bin/" gives
    // "/usr/", and a single name such as "bin/" gives "./".
    path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

bool InstalledBelowPrefix(const std::string& executableFolder) {
    return !IsFile(executableFolder + kMarker) &&
           IsFile(ParentFolder(executableFolder) + "share/kelvobackup/" + kMarker);
}

} // namespace

std::string ProgramFilesFolderOf(const std::string& executableFolder) {
    const std::string folder = WithTrailingSlash(executableFolder);
    return InstalledBelowPrefix(folder) ? ParentFolder(folder) + "share/kelvobackup/" : folder;
}

std::string ProgramStubFolderOf(const std::string& executableFolder) {
    const std::string folder = WithTrailingSlash(executableFolder);
    return InstalledBelowPrefix(folder) ? ParentFolder(folder) + "lib/kelvobackup/" : folder;
}

std::string ProgramFilesFolder() {
    return ProgramFilesFolderOf(ExecutableFolder());
}

std::string ProgramStubFolder() {
    return ProgramStubFolderOf(ExecutableFolder());
}

} // namespace kelvo
