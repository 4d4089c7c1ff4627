/*
 * Sums the selection's size on a worker thread started by the constructor. Count examines each
 * top-level path, Walk recurses into real folders, and Add accumulates KB and items. Add passes
 * the totals to the report callback at most every 100 ms. The counters and the timer are touched
 * only by that thread, and stop_ is the one flag shared with the caller.
 */
#include "editors/SelectionSize.h"

#include "files/FolderListing.h"
#include "util/PathText.h"

#include <sys/stat.h>

namespace kelvo {

namespace {
constexpr auto kReportEvery = std::chrono::milliseconds(100);
}

SelectionSize::SelectionSize(std::vector<std::string> paths, FileFilter filter, Report report)
    : paths_(std::move(paths)), filter_(std::move(filter)), report_(std::move(report)) {
    // Started last in the constructor, after every member it uses is set. The report callback runs
    // on this thread, not the caller's.
    thread_ = std::thread([this] { Count(); });
}

SelectionSize::~SelectionSize() {
    Stop();
}

void SelectionSize::Stop() {
    // The flag is checked between paths and between entries, so the walk ends at the next one. The
    // join then ensures no report follows.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void SelectionSize::Wait() {
    if (thread_.joinable())
        thread_.join();
}

void SelectionSize::Count() {
    last_ = std::chrono::steady_clock::now();
    for (const std::string& path : paths_) {
        if (stop_)
            return;
        struct stat info {};
        // lstat does not follow links, so a top-level link is neither a folder nor a regular file
        // and is skipped. Paths that cannot be examined are skipped too.
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            Walk(path);
        else if (S_ISREG(info.st_mode) && filter_.Accepts(NameOfPath(path)))
            Add(static_cast<uint64_t>(info.st_size));
    }
    // A stopped count sends no final report.
    if (!stop_)
        Flush(true);
}

void SelectionSize::Walk(const std::string& folder) {
    std::vector<ListedEntry> entries;
    if (stop_ || !ListFolder(folder, entries, nullptr, LinkRule::Keep))
        return;
    for (const ListedEntry& entry : entries) {
        if (stop_)
            return;
        // Folders reached through links are not entered, and linked files are not counted.
        if (entry.Folder && !entry.Link)
            Walk(ChildPath(folder, entry.Name));
        else if (!entry.Folder && !entry.Link && filter_.Accepts(entry.Name))
            Add(static_cast<uint64_t>(entry.Size));
    }
}

void SelectionSize::Add(uint64_t bytes) {
    // Kilobytes rounds each file separately: 511 bytes counts as 0 KB and 512 as 1, yet each file
    // still adds one item.
    kb_ += Kilobytes(bytes);
    ++items_;
    if (std::chrono::steady_clock::now() - last_ >= kReportEvery)
        Flush(false);
}

void SelectionSize::Flush(bool done) {
    report_(kb_, items_, done);
    // Reset after each report, so every call carries only what was counted since the previous one.
    kb_ = items_ = 0;
    last_ = std::chrono::steady_clock::now();
}

} // namespace kelvo
