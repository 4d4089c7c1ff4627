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

    // Whether the last holder ended without letting the lock go (a killed
    // process): the file names its holder while held and is emptied when
    // let go.
    bool LeftByAnEndedHolder() const { return leftBehind_; }
    // What the holders that ended without letting go wrote into the file;
    // it stays in the file, before this holder's own lines, until Forget.
    const std::string& LeftText() const { return leftText_; }
    // Adds a line of this holder's to the file.
    bool AddLine(const std::string& line);
    // The ended holders' text is dealt with: only this holder's stays.
    void ForgetLeftText();
    // Lets go without emptying the file: the next holder is told as well.
    void KeepEndedMark() { keepMark_ = true; }

private:
    bool Write(const std::string& text);

    int fd_ = -1;
    bool leftBehind_ = false, keepMark_ = false;
    std::string leftText_, ownText_;
};

} // namespace kelvo
