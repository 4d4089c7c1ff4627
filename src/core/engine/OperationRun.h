#pragma once

#include "engine/BO.h"

#include <string>

namespace kelvo {

class TOptions;

// The procedure both passes of a run follow (the size-only pass when
// TBO::FPrescan is set): counters, the run start, the operation's own
// steps, and the end of the run with its report. Backup, restore and
// synchronization fill in their steps.
class OperationRun : public RunPasses {
public:
    explicit OperationRun(const TOptions* options) : options_(options) {}
    void RunOperation(TBO& bo) final;

protected:
    // The start of the size-only pass, after the counters were cleared.
    virtual void BeginSizeOnlyPass(TBO& bo) = 0;
    // The start procedure's own step for the operation, after the log's
    // start marker.
    virtual void Starting(TBO& bo) { (void)bo; }
    // The real pass's preparation after its start procedure.
    virtual void PrepareRealPass(TBO& bo) = 0;
    // Everything between the run start and its end.
    virtual void Work(TBO& bo) = 0;
    // The operation's closing step at the end of the real pass.
    virtual void Closing(TBO& bo) = 0;
    // A run that ends without its closing step (an error, or a stop after
    // the size-only pass): put back what the run changed.
    virtual void Abandon(TBO& bo) { (void)bo; }

    // The options' temporary folder, with a trailing "/".
    std::string TemporaryFolder() const;
    const TOptions* options_;

private:
    void StartRun(TBO& bo);
    void StartProcedure(TBO& bo);
    void FinishRun(TBO& bo);
    // The program before the work (start) or after it, as the task names it.
    void RunTaskProgram(TBO& bo, bool start);
};

} // namespace kelvo
