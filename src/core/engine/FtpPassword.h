#pragma once

namespace kelvo {

class TBO;

// The password of an FTP destination that stores none: asked for in the
// size-only pass and forgotten when the run ends, so that it never reaches
// the task file.
class FtpPassword {
public:
    void Ask(TBO& bo);
    void Forget(TBO& bo);

private:
    bool asked_ = false;
};

} // namespace kelvo
