/*
 * Runs one pass of an operation, either the size-only pass when TBO::FPrescan is set or the real
 * pass. RunOperation clears that pass's counters and checks the plugin applications. Unless a stop
 * was requested, it then starts the run and calls the operation's Work, and in both cases it calls
 * FinishRun. StartRun and FinishRun branch on FPrescan. The size-only pass clears its lists and
 * totals and sweeps orphaned work files. The real pass runs the start procedure and the task's
 * start program, and at its end the closing step, the end program and the final report. An
 * exception calls Abandon and is then rethrown.
 */
#include "engine/OperationRun.h"

#include "engine/WorkFileSweep.h"

#include "app/Options.h"
#include "app/RunRecord.h"
#include "engine/Backup.h"
#include "engine/ChosenPlugins.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "platform/Programs.h"
#include "task/TaskPrograms.h"
#include "util/PathText.h"
#include "util/TaskFileFormats.h"

#include <ctime>

namespace kelvo {

std::string OperationRun::TemporaryFolder() const {
    // Without options, the folder comes from PrivateWorkFolder with an empty name.
    return options_ ? options_->GetTemporaryFolder() : PrivateWorkFolder("");
}

void OperationRun::RunOperation(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    task.RunHost = &bo;
    // Only the counter of this pass is cleared; the other pass's counter is left as it stands.
    if (bo.FPrescan)
        bo.FFilesProcessed = 0;
    else
        bo.FFilesTransferred = 0;
    bo.FCompressedSize = bo.FUncompressedSize = 0;
    try {
        CheckPluginApplications(bo);
        // A stop requested during the plugin check skips both the start and the work, but
        // FinishRun is still called.
        if (!bo.IsStopRequested()) {
            StartRun(bo);
            Work(bo);
        }
        FinishRun(bo);
    } catch (...) {
        Abandon(bo);
        throw;
    }
}

void OperationRun::StartRun(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    task.FGeneral.LastRunTime = TaskFileFormats::FormatRunTime(
        DateTimeFromSystem(bo.FBackup.Environment().TimeSource->Now()));
    if (bo.FPrescan) {
        bo.FSpaceRequired = std::make_unique<TSpaceRequiredCollection>();
        bo.FCdFiles.clear();
        bo.FCdFolders.clear();
        bo.AttachRunLists();
        bo.ShowTaskStatus(Msg("_Refreshing"), kStatusWorking);
        task.Log().BeginRun();
        TBOThread& thread = *bo.FThread;
        thread.FTotalSize = thread.FDeletedSize = thread.FDeletedCount = 0;
        thread.FTransferred = 0;
        // Work files left in the temporary folder are swept once per run, at the size-only pass,
        // with the trailing slash stripped first.
        RemoveOrphanedWorkFiles(WithoutTrailingSlash(TemporaryFolder()));
        BeginSizeOnlyPass(bo);
    } else {
        StartProcedure(bo);
        RunTaskProgram(bo, true);
        PrepareRealPass(bo);
    }
}

void OperationRun::RunTaskProgram(TBO& bo, bool start) {
    const TmGeneral& general = bo.FBackup.Task().FGeneral;
    // start picks the start program and its wait setting; otherwise the end program and its own
    // wait setting are used.
    const std::string& path = start ? general.StartRunPath : general.EndRunPath;
    if (path.empty())
        return;
    // A program that is not there, or cannot start, does not stop the run,
    // but the run says so: it never passes for done.
    std::string problem = TaskProgramProblem(path, start);
    // A problem found before starting skips RunProgram; the lambda lets RunProgram ask whether a
    // stop was requested.
    if (problem.empty() && !RunProgram(path, start ? general.StartRunWait : general.EndRunWait,
                                       [&bo] { return bo.IsStopRequested(); }))
        problem = TaskProgramNotStartedText(path, start);
    if (!problem.empty())
        bo.FBackup.Task().Log().AddEntry(2, kLogWarning, problem + ": it did not run.");
}

void OperationRun::StartProcedure(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    bo.AttachRunLists();
    // Until the run is noted as ended, its record says it did not end.
    if (bo.FOperation != kRestoreOperation)
        RunRecord::Begin(task.Folder(), task.FGeneral.Name);
    task.Log().BeginRun();
    Starting(bo);
    // The start time is taken after the operation's Starting step.
    bo.FThread->FStartTime = DateTimeFromSystem(bo.FBackup.Environment().TimeSource->Now());
    bo.ShowTaskStatus(Msg("_Executing"), kStatusWorking);
    task.Log().AddEntry(2, kLogStatus, OperationName(bo.FOperation) + Msg("_Started"));
    bo.FThread->FTransferred = 0;
    bo.Refresh();
}

void OperationRun::FinishRun(TBO& bo) {
    // The size-only pass ends its log run here and never reaches Closing, the end program or the
    // report.
    if (bo.FPrescan) {
        bo.ShowTaskStatus(Msg("_Successful"), kStatusWorking);
        bo.FBackup.Task().Log().EndRun();
        // No real pass follows a stop or an abort: put back what the run changed.
        if (bo.IsStopRequested() || bo.FAbortAfterPrescan)
            Abandon(bo);
        return;
    }
    // The real pass clears the restore target, then runs Closing, the end program and the final
    // report, in that order.
    bo.FRestoreTarget.clear();
    Closing(bo);
    RunTaskProgram(bo, false);
    bo.FinalReport();
}

} // namespace kelvo
