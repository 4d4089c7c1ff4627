#pragma once

#include <string>

namespace kelvo {

// A lock file held for the life of the object, exclusive across processes
// and within this one; the system drops it when its holder ends.
class ExclusiveLock {
public:
    // Raises cannotText (with the reason) when the file cannot be opened,
    // heldText when another holder has it.
    ExclusiveLock(const std::string& path, const std::string& cannotText,
                  const std::string& heldText);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace kelvo
