#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace kelvo {

// Whether a relative name stays below the folder it is taken in: no "..",
// "." or empty parts, not absolute, no trailing "/".
inline bool StaysBelow(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.back() == '/')
        return false;
    for (size_t start = 0; start <= relative.size();) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The path without trailing "/" ("/" stays).
inline std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The path of a name in a folder.
inline std::string ChildPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
}

// The folder part of a path with its trailing "/"; empty for a bare name.
inline std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder a path lies in, without a trailing "/" ("/" for the top level).
inline std::string ParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Whether path is folder or lies below it (whole parts, exact case).
inline bool AtOrBelow(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// The last part of a path, a trailing "/" ignored.
inline std::string NameOfPath(const std::string& path) {
    const std::string trimmed = WithoutTrailingSlash(path);
    return trimmed.substr(trimmed.rfind('/') + 1);
}

} // namespace kelvo
