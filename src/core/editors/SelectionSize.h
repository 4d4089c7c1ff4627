#pragma once

#include "engine/Masks.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelvo {

// The size of the editor's selection, counted off the window thread: each
// file (folders walked, links not followed) the task's filter accepts adds
// its size in KB (rounded) and one item. What is counted is told in
// batches, at most every tenth of a second and once at the end, so that a
// large tree never floods the window; after Stop (or when the counter
// goes) nothing more is told, and a new count never mixes with the old.
class SelectionSize {
public:
    // kb and items counted since the last report; done on the last one.
    using Report = std::function<void(uint64_t kb, uint64_t items, bool done)>;

    SelectionSize(std::vector<std::string> paths, FileFilter filter, Report report);
    ~SelectionSize();
    SelectionSize(const SelectionSize&) = delete;
    SelectionSize& operator=(const SelectionSize&) = delete;

    // Asks the count to end and waits for it: no report comes after. The
    // counter going stops it too.
    void Stop();
    // Waits for the count to end by itself.
    void Wait();

    // One file's size as the editor counts it.
    static uint64_t Kilobytes(uint64_t bytes) { return (bytes + 512) / 1024; }

private:
    void Count();
    void Walk(const std::string& folder);
    void Add(uint64_t bytes);
    void Flush(bool done);

    std::vector<std::string> paths_;
    FileFilter filter_;
    Report report_;
    std::atomic<bool> stop_{false};
    uint64_t kb_ = 0, items_ = 0;
    std::chrono::steady_clock::time_point last_{};
    std::thread thread_;
};

} // namespace kelvo
