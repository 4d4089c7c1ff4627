#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kelvo {

// Folders kept open for the *at calls: a walk looks each file up in its
// folder instead of along its whole path. A few at a time; the one used
// least recently is closed first.
class OpenFolders {
public:
    OpenFolders() = default;
    ~OpenFolders();
    OpenFolders(const OpenFolders&) = delete;
    OpenFolders& operator=(const OpenFolders&) = delete;

    // The folder open, -1 when it cannot be opened.
    int Open(const std::string& folder);

private:
    struct Slot {
        std::string path;
        int fd = -1;
        uint64_t used = 0;
    };
    std::array<Slot, 4> slots_;
    uint64_t clock_ = 0;
};

} // namespace kelvo
