#include "log/LogFollower.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace kelvo {

namespace {

// The file's bytes from an offset on; none when it cannot be read.
std::optional<std::string> ReadFrom(const std::string& file, off_t offset) {
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.seekg(offset))
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WithoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

} // namespace

std::vector<std::string> LogFollower::Tail(std::optional<size_t> count) {
    struct stat info {};
    const std::optional<std::string> text = ReadFrom(file_, 0);
    if (!text || ::stat(file_.c_str(), &info) != 0)
        return {};
    inode_ = info.st_ino;
    offset_ = 0;
    std::vector<std::string> lines = TakeLines(*text, 0);
    if (count && lines.size() > *count)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(*count));
    return lines;
}

std::vector<std::string> LogFollower::Added() {
    struct stat info {};
    if (::stat(file_.c_str(), &info) != 0)
        return {};
    // Appended to: the last line read is still where it was (a replacing
    // file may have the same inode number).
    const auto kept = static_cast<off_t>(lastLine_.size());
    if (info.st_ino == inode_ && info.st_size >= offset_) {
        const std::optional<std::string> text = ReadFrom(file_, offset_ - kept);
        if (text && text->compare(0, lastLine_.size(), lastLine_) == 0) {
            offset_ -= kept;
            return TakeLines(*text, lastLine_.size());
        }
    }
    // Cut or replaced: what follows the last line read is new.
    const std::optional<std::string> text = ReadFrom(file_, 0);
    if (!text)
        return {};
    inode_ = info.st_ino;
    offset_ = 0;
    const size_t last = lastLine_.empty() ? std::string::npos : text->rfind(lastLine_);
    return TakeLines(*text, last == std::string::npos ? 0 : last + lastLine_.size());
}

// The complete lines of text (read at offset_) from a position on; a line
// still being written waits for its end.
std::vector<std::string> LogFollower::TakeLines(const std::string& text, size_t from) {
    std::vector<std::string> lines;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
        lastLine_ = text.substr(from, end + 1 - from);
        lines.push_back(WithoutLineEnd(lastLine_));
    }
    offset_ += static_cast<off_t>(from);
    return lines;
}

} // namespace kelvo
