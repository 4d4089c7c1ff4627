#include "task/TaskName.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace kelvo {

void ValidateTaskName(const std::string& name) {
    // A control character would break the task's lines in lists and logs.
    const bool control = HasControlCharacter(name);
    const bool blank = name.find_first_not_of(' ') == std::string::npos;
    if (blank || name == "." || name == ".." || name.find('/') != std::string::npos || control) {
        throw std::runtime_error("The task name \"" + Printable(name) +
                                 "\" cannot be used: a task name may not be blank, contain "
                                 "\"/\" or control characters, or be \".\" or \"..\".");
    }
    // The registry reads a task's name from its file name without ".kbt",
    // and the task's files beside it must fit the file system's names.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".kbt") != std::string::npos)
        throw std::runtime_error("The task name \"" + Printable(name) +
                                 "\" cannot be used: a task name may not contain \".kbt\".");
    if (name.size() > kMaxTaskNameBytes)
        throw std::runtime_error("The task name \"" + Printable(name.substr(0, 40)) +
                                 "...\" cannot be used: a task name may have at most " +
                                 std::to_string(kMaxTaskNameBytes) + " bytes.");
}

std::string NewGuidText() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const uint64_t high = random(), low = random();
    // Version 4 (random), variant 1.
    const uint64_t h = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    const uint64_t l = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}",
                  static_cast<unsigned>(h >> 32), static_cast<unsigned>((h >> 16) & 0xFFFF),
                  static_cast<unsigned>(h & 0xFFFF), static_cast<unsigned>(l >> 48),
                  static_cast<unsigned long long>(l & 0xFFFFFFFFFFFFull));
    return text;
}

} // namespace kelvo
