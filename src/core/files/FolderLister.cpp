/*
 * Runs one worker thread that lists a folder per request. Start hands it a folder under the lock,
 * the worker lists it unlocked and hands back the entries, the result and errno, and Take waits
 * for them and swaps them out. Each Start must be matched by a Take before the next one.
 */
#include "files/FolderLister.h"

#include <cerrno>

namespace kelvo {

FolderLister::FolderLister(LinkRule links) : links_(links), thread_(&FolderLister::Loop, this) {}

FolderLister::~FolderLister() {
    {
        std::lock_guard guard(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FolderLister::Start(const std::string& folder) {
    std::lock_guard guard(lock_);
    folder_ = folder;
    asked_ = true;
    done_ = false;
    changed_.notify_all();
}

bool FolderLister::Take(std::vector<ListedEntry>& entries) {
    std::unique_lock guard(lock_);
    // Blocks until the worker sets done_; clearing it here makes the next Take wait for a new
    // listing.
    changed_.wait(guard, [&] { return done_; });
    done_ = false;
    entries.swap(entries_);
    errno = error_;
    return listed_;
}

void FolderLister::Loop() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] { return asked_ || ending_; });
        if (ending_)
            return;
        asked_ = false;
        const std::string folder = folder_;
        std::vector<ListedEntry> entries;
        // Unlocked while listing, so Start and the destructor are not held up.
        guard.unlock();
        const bool listed = ListFolder(folder, entries, nullptr, links_);
        const int error = errno;
        guard.lock();
        error_ = error;
        entries_.swap(entries);
        listed_ = listed;
        done_ = true;
        changed_.notify_all();
    }
}

} // namespace kelvo
