#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kelvo {

// Reads a task's log as `tail -F` does: its last lines first, then the lines
// appended since. A log cut to its size limit is a new file holding the
// newest lines: reading goes on after the last line already read. Lines are
// returned without their line ends ("\r\n" in the file).
class LogFollower {
public:
    explicit LogFollower(std::string file) : file_(std::move(file)) {}

    // The file's complete lines, the last count of them when given; reading
    // goes on after them.
    std::vector<std::string> Tail(std::optional<size_t> count);
    // The complete lines written since the last call; none while the file
    // is not there.
    std::vector<std::string> Added();

private:
    std::vector<std::string> TakeLines(const std::string& text, size_t from);

    std::string file_;
    ino_t inode_ = 0;
    off_t offset_ = 0;
    std::string lastLine_; // the last line read, with its line end
};

} // namespace kelvo
