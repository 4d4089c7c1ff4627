#pragma once

#include <atomic>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kelvo {

// Every file a run writes before it is complete carries this mark, so that a
// file left by a killed run is never taken for data: restores, folder walks
// and synchronizations pass over it.
inline constexpr std::string_view kWorkMark = ".kelvo-part";

// The longest file name the file systems we write to take.
inline constexpr size_t kLongestName = 255;

// This process's own part of its work names: its number and a random one,
// so that a sweep after a killed run removes the files that run wrote and
// never a user's file that only looks like one.
inline const std::string& WorkNameToken() {
    static const std::string token = [] {
        std::random_device random;
        std::uniform_int_distribution<unsigned> digits(10000000, 99999999);
        return std::to_string(::getpid()) + "-" + std::to_string(digits(random));
    }();
    return token;
}

namespace work_name_detail {

// The last part of path cut so that it fits kLongestName with suffix after
// it, between whole UTF-8 characters.
inline std::string Fitted(const std::string& path, const std::string& suffix) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(start);
    if (name.size() + suffix.size() > kLongestName) {
        name.resize(kLongestName > suffix.size() ? kLongestName - suffix.size() : 0);
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back(); // a continuation byte: the character it belongs to goes too
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0xC0)
            name.pop_back();
    }
    return path.substr(0, start) + name + suffix;
}

} // namespace work_name_detail

// The name an upload has on a server until it is complete: the mark alone,
// for a server's listing holds no process of ours. Long names give up their
// end as WorkName's do.
inline std::string RemoteWorkName(const std::string& path) {
    return work_name_detail::Fitted(path, std::string(kWorkMark));
}

// A name beside path for a file being written: the mark, this process's
// token and a number of its own, so that two writers never share one. A
// long name gives up its end so that the work name fits wherever the final
// name does (cut between whole UTF-8 characters).
inline std::string WorkName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::string suffix =
        std::string(kWorkMark) + "-" + WorkNameToken() + "-" + std::to_string(counter++);
    return work_name_detail::Fitted(path, suffix);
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

// Whether a file name is a work name made by the process with this token.
inline bool IsWorkNameOf(std::string_view name, std::string_view token) {
    const size_t at = name.rfind(kWorkMark);
    if (at == std::string_view::npos || token.empty())
        return false;
    std::string_view rest = name.substr(at + kWorkMark.size());
    if (rest.size() < token.size() + 3 || rest.front() != '-' ||
        rest.substr(1, token.size()) != token || rest[token.size() + 1] != '-')
        return false;
    rest.remove_prefix(token.size() + 2);
    for (const char c : rest)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace kelvo
