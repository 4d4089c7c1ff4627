/*
 * Caches up to four open folder descriptors keyed by path. A hit is reused and marked as most
 * recently used. Otherwise the least recently used slot is closed and refilled. The destructor
 * closes any that are still open.
 */
#include "sync/OpenFolders.h"

#include "files/LocalFiles.h"

#include <unistd.h>

namespace kelvo {

OpenFolders::~OpenFolders() {
    for (const Slot& slot : slots_)
        if (slot.fd >= 0)
            ::close(slot.fd);
}

int OpenFolders::Open(const std::string& folder) {
    Slot* oldest = &slots_[0];
    for (Slot& slot : slots_) {
        if (slot.fd >= 0 && slot.path == folder) {
            slot.used = ++clock_;
            return slot.fd;
        }
        // Empty slots have used 0, so they are filled before any opened slot is evicted.
        if (slot.used < oldest->used)
            oldest = &slot;
    }
    const int fd = OpenFolder(folder);
    // A failed open evicts nothing and returns the failure.
    if (fd < 0)
        return fd;
    if (oldest->fd >= 0)
        ::close(oldest->fd);
    *oldest = {folder, fd, ++clock_};
    return fd;
}

} // namespace kelvo
