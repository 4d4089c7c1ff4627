#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kelvo {

// Every file a run writes before it is complete carries this mark, so that a
// file left by a killed run is never taken for data: restores, folder walks
// and synchronizations pass over it, and the next run removes it.
inline constexpr std::string_view kWorkMark = ".kelvo-part";

// A name beside path for a file being written: the mark, this process and a
// number of its own, so that two writers never share one.
inline std::string WorkName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + std::string(kWorkMark) + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
}

// Whether a file name (or path) is one of WorkName's, or the mark alone
// (remote uploads use it that way).
inline bool IsWorkName(std::string_view name) {
    const size_t at = name.rfind(kWorkMark);
    if (at == std::string_view::npos)
        return false;
    const std::string_view rest = name.substr(at + kWorkMark.size());
    if (rest.empty())
        return true;
    if (rest.front() != '-' || rest.size() < 2)
        return false;
    for (const char c : rest.substr(1))
        if ((c < '0' || c > '9') && c != '-')
            return false;
    return true;
}

} // namespace kelvo
