/*
 * Appends timestamped one-line entries to a task's log file, trims the oldest lines when a size
 * limit is set, and keeps in-memory lists of warning, error and summary entries. File work in
 * AddEntry and Truncate runs under one process-wide lock shared by every TDebug, while lock_
 * guards each object's limit, run lists and collected lines. Each entry also goes to the global
 * observer when one is set, and is copied into the run lists attached with SetRunLists.
 */
#include "log/Debug.h"

#include "util/TaskFileFormats.h"
#include "platform/FileIO.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

// One observer serves every TDebug object in the process.
std::atomic<LogObserver*> gObserver{nullptr};

// One writer at a time per process: two objects may share a file while a task
// is being re-created.
std::mutex& FileLock() {
    static std::mutex lock;
    return lock;
}

// Dropping line breaks keeps each entry on a single line of the file.
std::string WithoutLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

} // namespace

TDebug::TDebug(std::string taskName, std::string fileName, LogLimit limit, const Clock& clock)
    : taskName_(std::move(taskName)), fileName_(std::move(fileName)), limit_(limit), clock_(clock) {
}

void TDebug::SetObserver(LogObserver* observer) {
    gObserver = observer;
}

void TDebug::SetRunLists(RunLogLists* lists) {
    std::lock_guard guard(lock_);
    runLists_ = lists;
}

void TDebug::AddEntry(int channel, int kind, std::string_view text) {
    TDMessage entry{channel, kind,
                    TaskFileFormats::FormatLongTime(DateTimeFromSystem(clock_.Now())),
                    WithoutLineBreaks(text)};
    {
        // Appending and trimming share the lock, so no other writer appends between the size check
        // and the rewrite.
        std::lock_guard guard(FileLock());
        Append(entry.Line() + "\r\n");
        ApplySizeLimit();
    }
    // The observer and the collected lists are served outside the file lock.
    if (LogObserver* observer = gObserver.load())
        observer->EntryWritten(*this, entry);
    Collect(kind, entry.Text);
}

void TDebug::Append(const std::string& line) {
    // The file is opened anew for each entry in append mode, so a trimmed or replaced file is
    // picked up at once.
    const int fd = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("Cannot open the log file " + fileName_ + ": " +
                                 std::strerror(errno));
    const ssize_t written = ::write(fd, line.data(), line.size());
    const int error = errno;
    ::close(fd);
    // A short write sets no errno, so it is reported as a full disk.
    if (written != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("Cannot write the log file " + fileName_ + ": " +
                                 std::strerror(written < 0 ? error : ENOSPC));
}

void TDebug::SetLimit(LogLimit limit) {
    std::lock_guard guard(lock_);
    limit_ = limit;
}

void TDebug::ApplySizeLimit() {
    LogLimit setting;
    {
        std::lock_guard guard(lock_); // the option may change from another thread
        setting = limit_;
    }
    if (!setting.LimitLog || setting.LimitLogSize <= 0)
        return;
    struct stat info {};
    // The setting is in kilobytes. With a setting of 1, that is 1024 bytes, and a file of eleven
    // 100-byte lines of 98 characters plus CRLF, counted starts at 1100, the first line takes off
    // 98 to leave 1002, and the last 1000 bytes are kept.
    const int64_t limit = setting.LimitLogSize * 1024;
    if (::stat(fileName_.c_str(), &info) != 0 || info.st_size <= limit)
        return;
    auto text = ReadWholeFile(fileName_);
    if (!text)
        return;
    // Lines are counted without their line ends, as the limit always was; the
    // newest entry stays whatever its length.
    const size_t newest = text->size() < 2 ? 0 : text->rfind('\n', text->size() - 2);
    const size_t newestStart = newest == std::string::npos ? 0 : newest + 1;
    int64_t counted = info.st_size;
    size_t start = 0;
    // Trimming never goes past the start of the newest line.
    while (counted > limit && start < newestStart) {
        size_t end = text->find('\n', start);
        end = end == std::string::npos ? text->size() : end;
        size_t length = end - start;
        if (length > 0 && (*text)[end - 1] == '\r')
            --length;
        counted -= static_cast<int64_t>(length);
        start = end + 1;
    }
    // Replaced whole, so that a crash leaves the old log rather than none.
    WriteFileAtomically(fileName_, std::string_view(*text).substr(start));
}

void TDebug::Collect(int kind, const std::string& text) {
    std::lock_guard guard(lock_);
    // Only warnings, errors and summaries are kept; any other kind returns early.
    std::vector<std::string>* own = kind == kLogWarning   ? &FWarningLines
                                    : kind == kLogError   ? &FErrorLines
                                    : kind == kLogSummary ? &FSummaryLines
                                                          : nullptr;
    if (!own)
        return;
    own->push_back(text);
    if (runLists_) {
        // The run lists' own lock is taken while lock_ is held.
        std::lock_guard runGuard(runLists_->Lock);
        (kind == kLogWarning ? runLists_->Warnings
         : kind == kLogError ? runLists_->Errors
                             : runLists_->Summaries)
            .push_back(text);
    }
}

void TDebug::Truncate() {
    std::lock_guard guard(FileLock());
    // Emptied under the file lock, so no entry is appended halfway through.
    WriteFileAtomically(fileName_, "");
}

std::vector<std::string> TDebug::SummaryLines() const {
    std::lock_guard guard(lock_);
    // A copy is returned, so callers read it without holding the lock.
    return FSummaryLines;
}

std::vector<std::string> TDebug::WarningLines() const {
    std::lock_guard guard(lock_);
    return FWarningLines;
}

std::vector<std::string> TDebug::ErrorLines() const {
    std::lock_guard guard(lock_);
    return FErrorLines;
}

} // namespace kelvo
