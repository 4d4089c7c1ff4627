#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Hands the file to piece as it is read, never through a link; false when
// it cannot be opened or read to its end.
bool ReadInPieces(const std::string& path,
                  const std::function<void(const char* data, size_t size)>& piece);

// Writes a temporary file beside the target, flushes it to disk and renames it
// over the target, so a crash or a full disk never leaves a half-written file
// where a good one was. The temporary file is removed on failure.
bool WriteFileAtomically(const std::string& path, std::string_view data);

// WriteFileAtomically for text made piece by piece: nothing is held whole
// in memory. A writer that is not committed leaves the target as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view data);
    // Flushed to disk and renamed over the target; false, with errno set,
    // when any write failed.
    bool Commit();

private:
    bool Flush();

    std::string path_, temporary_;
    std::string buffer_;
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
};

// A file read line by line with little memory, never through a link.
class FileLines {
public:
    explicit FileLines(const std::string& path);
    ~FileLines();
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The next line without its line break; false at the end or on an error.
    bool Next(std::string& line);
    // Whether the lines ended on an error, not at the end of the file.
    bool Failed() const { return failed_ || fd_ < 0; }

private:
    int fd_ = -1;
    std::string buffer_;
    size_t start_ = 0;
    bool ended_ = false, failed_ = false;
};

// A scratch file of this user's (0600), replaced when it is there and never
// written through a link.
bool WriteScratchFile(const std::string& path, std::string_view text);

} // namespace kelvo
