#pragma once

#include "engine/FtpPassword.h"
#include "engine/OperationRun.h"

#include <memory>

namespace kelvo {

class KBT;
class SyncFolders;

// A synchronization: the first folder and the second one listed afresh
// (unless the run starts at one entry of the trees the user sees), then
// compared, each copy planned by the size-only pass and made by the real
// one.
class SyncRun : public OperationRun {
public:
    explicit SyncRun(const TOptions* options);
    ~SyncRun() override;

protected:
    void BeginSizeOnlyPass(TBO& bo) override;
    void PrepareRealPass(TBO& bo) override { (void)bo; }
    void Work(TBO& bo) override;
    void Closing(TBO& bo) override;
    void Abandon(TBO& bo) override;

private:
    void BuildLists(TBO& bo);
    void Disconnect(TBO& bo);
    // What the compare found, for the windows to read after the run.
    void RecordComparison(TBO& bo);

    std::unique_ptr<SyncFolders> folders_;
    FtpPassword ftpPassword_; // an answer is for this run, not for the task file
};

} // namespace kelvo
