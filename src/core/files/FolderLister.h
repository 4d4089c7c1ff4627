#pragma once

#include "files/FolderListing.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvo {

// Lists one folder at a time on a thread of its own, so that a walk lists
// the folder it copies to while it lists the one it copies from.
class FolderLister {
public:
    explicit FolderLister(LinkRule links = LinkRule::Follow);
    ~FolderLister();
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    // Begins listing the folder; every Start is followed by a Take.
    void Start(const std::string& folder);
    // Waits for the listing; answers what ListFolder answered, with errno
    // set as it left it.
    bool Take(std::vector<ListedEntry>& entries);

private:
    void Loop();

    std::mutex lock_;
    std::condition_variable changed_;
    std::string folder_;
    std::vector<ListedEntry> entries_;
    bool asked_ = false, done_ = false, listed_ = false, ending_ = false;
    int error_ = 0;
    LinkRule links_;
    std::thread thread_;
};

} // namespace kelvo
