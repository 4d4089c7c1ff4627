#pragma once

#include "engine/ComparedEntry.h"
#include "engine/FinalReport.h"
#include "engine/RunHost.h"
#include "engine/RunSnapshot.h"
#include "files/EndpointHost.h"
#include "files/SpaceRequired.h"
#include "log/Debug.h"
#include "platform/RunLock.h"
#include "util/AutoResetEvent.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kelvo {

class TBackup;
class TBO;
class TFD;
struct TEventObject;

// One pass of a run (the size-only pass when TBO::FPrescan is set, else the
// real one): the backup, restore and synchronization engines implement it.
class RunPasses {
public:
    virtual ~RunPasses() = default;
    virtual void RunOperation(TBO& operation) = 0;
};

// The worker thread of a task: parked between runs, it takes its place in
// the serializer's queue, runs both passes when its turn comes, and ends
// every run with the final report.
class TBOThread {
public:
    explicit TBOThread(TBO& owner);
    ~TBOThread(); // terminates and joins
    TBOThread(const TBOThread&) = delete;
    TBOThread& operator=(const TBOThread&) = delete;

    std::shared_ptr<TEventObject> FEvent;
    std::atomic<int> FStatusCode{0};
    TBO& FOperationObject;
    RunLogLists FRunLists; // FErrors, FSummary, FWarnings
    std::atomic<TDateTime> FStartTime{0};
    // Written by the worker, read by windows at any time.
    std::atomic<int64_t> FTotalSize{0};
    std::atomic<int64_t> FTransferred{0};
    std::atomic<int64_t> FDeletedSize{0}, FDeletedCount{0};

    std::string StatusText() const;
    void SetStatusText(std::string text);

    // Starts a run; the thread must be parked.
    void Resume();
    // The scheduling priority the thread takes at its next run: the nice
    // value one step below or above normal; none leaves it as it is.
    void SetNice(std::optional<int> nice) { nice_ = nice; }
    bool Running() const;
    // Waits until the thread is parked again.
    void WaitParked();
    bool Terminated() const { return terminate_; }

private:
    void Loop();
    void RunOnce();
    void TakeTurn();

    mutable std::mutex mutex_;
    mutable std::mutex statusLock_;
    std::string statusText_;
    std::condition_variable changed_;
    bool resume_ = false, running_ = false;
    std::optional<int> nice_;
    std::atomic<bool> terminate_{false};
    std::thread thread_;
};

// A task's operation object: it runs the task's backups, restores and
// synchronizations on the task's worker thread.
class TBO : public EndpointHost {
public:
    explicit TBO(TBackup& owner);
    ~TBO() override;
    TBO(const TBO&) = delete;
    TBO& operator=(const TBO&) = delete;

    TBackup& FBackup;
    std::unique_ptr<TSpaceRequiredCollection> FSpaceRequired;
    std::atomic<int32_t> FErrorCount{0};
    std::string FOriginalDestDir, FSavedItemCollision;
    bool FKeepFolders = true;
    bool FOverwriteAll = false, FSkipAll = false; // a restore's "to all" answers
    std::string FAskedPlugin;
    bool FPluginAnswer = false;
    bool FComputeSignatures = true;
    bool FAbortAfterPrescan = false;
    bool FLinksFollowedTold = false; // the run said once that links became files
    bool FLastRunKilled = false;     // the run before this one never ended: its work files stay
    // The content hash of each copy the run wrote, by the copy's path.
    std::unordered_map<std::string, std::string> FCopyHashes;
    std::string FRestoreTarget;
    // The stacked set a restore reads instead of the newest (see BackupLocation).
    std::optional<std::string> FRestoreStack;
    AutoResetEvent FStopEvent;
    int FOperation = kBackupOperation;
    std::atomic<bool> FPrescan{false};
    std::unique_ptr<TBOThread> FThread;
    TFD* FSyncRoot = nullptr; // the entry a synchronization starts at; none: the whole task
    // Or the path of that entry in the first folder's names: the run lists
    // both folders afresh and starts at the entry found there.
    std::string FSyncRootPath;
    std::vector<std::string> FCdFiles, FCdFolders;
    std::atomic<int64_t> FFilesProcessed{0}, FFilesTransferred{0};
    int64_t FCompressedSize = 0, FUncompressedSize = 0;
    std::string FTaskFileName;
    // The status text on the task's row.
    std::string TaskStatus() const;
    // Everything a window shows of the run, in one consistent piece.
    RunSnapshot Snapshot() const;
    void SetTaskStatus(std::string text);
    // The last synchronization's compare, as it stood when that run ended.
    std::vector<ComparedEntry> Comparison() const;
    void SetComparison(std::vector<ComparedEntry> entries);

    void SetHost(RunHost* host) { host_ = host; }
    // Passes of the caller's instead of the operation's own (tests).
    void SetPasses(RunPasses* passes) { passes_ = passes; }
    RunHost* Host() const { return host_; }

    // Starts a backup on the worker thread; an error while starting ends the
    // run at once with its report, the error text as the task's status.
    void StartBackup();
    // Starts a restore to the original places (an empty target) or below
    // target, with the whole original path or only the part below each
    // source folder; a failed start ends at once, as StartBackup's.
    void StartRestore(const std::string& target, bool keepFolders,
                      const std::optional<std::string>& stack = std::nullopt);
    // Starts a synchronization of the whole task (no entry) or of one entry
    // of its trees and what lies below it; a failed start ends at once.
    void StartSync(TFD* entry);
    void StartSyncAt(const std::string& path);
    // Starts a run of the operation on the worker thread; raises when the
    // task is running already, here or in another process.
    void Start(int operation, TFD* syncRoot = nullptr, const std::string& syncRootPath = {});
    // A run in the caller's own thread (restoring chosen entries): the run
    // lock, cleared counters and the log's run; EndInPlace reports and ends
    // it. BeginInPlace raises when the task is running already.
    void BeginInPlace(int operation);
    void EndInPlace();
    // Lets the task's lock go, telling the next run of a killed one that
    // this run did not clear up after.
    void ReleaseRunLock();
    // Notes in the run's journal, before the run writes there, a folder
    // below which it makes work files.
    void CoverWorkFolder(const std::string& folder);
    // Removes what the task's killed runs left where their journals say,
    // logs it, and answers how many entries went. The mark of the killed
    // run stays until KilledRunCleared.
    size_t SweepKilledRuns();
    // Every place of the killed runs is swept: the next run is not told.
    void KilledRunCleared();
    // Waits until the worker thread has ended its run.
    void WaitIdle();
    void RequestStop();
    // Sets the real pass's command unless a stop came first; false then.
    bool BeginRealPass();
    bool IsStopRequested() const;
    // Whether the run so far counted or logged an error.
    bool HasErrors() const;
    void PrepareThread();
    std::string Command() const;
    void SetCommand(std::string command);

    void SetStatus(const std::string& text);
    void Refresh();
    // The text and code on the task's row.
    void ShowTaskStatus(const std::string& text, int code);
    // Clears the run's warning, error and summary lists and lets the task
    // log fill them.
    void AttachRunLists();
    // The report of a finished run, its outcome on the row and in the log.
    void FinalReport();

    // The run's side of the endpoints.
    void Transferred(int64_t bytes) override;
    void FileTransferred() override { ++FFilesTransferred; }
    void RefreshRow() override { Refresh(); }
    void AddDiscFile(const std::string& path) override { FCdFiles.push_back(path); }
    void ShowMessage(const std::string& text) override;
    bool StopRequested() const override { return IsStopRequested(); }
    int64_t StallSeconds() const override;
    void ConnectionStatus(int channel, const std::string& text) override;

private:
    mutable std::mutex taskStatusLock_;
    std::vector<ComparedEntry> comparison_; // under taskStatusLock_
    mutable std::mutex threadLock_;
    std::string taskStatus_;
    friend class TBOThread;
    void StartOperation(int operation, TFD* syncRoot = nullptr,
                        const std::string& syncRootPath = {});
    void TakeRun(int operation);
    RunPasses* Passes() const { return passes_ ? passes_ : ownPasses_.get(); }
    // The run's errors, warnings and summary lines as the log collected them.
    RunCategories Categories() const;
    // The e-mail report of the run, when the task asks for one.
    void SendReportMail(const RunCategories& categories);
    // Logs off or powers off after a successful backup when the task asks.
    void EndSession(const ReportOutcome& report);

    mutable std::mutex commandLock_;
    std::string command_; // "TSynchronize", "stop" or empty
    RunHost* host_ = nullptr;
    RunPasses* passes_ = nullptr;
    std::unique_ptr<RunPasses> ownPasses_;
    std::unique_ptr<RunLock> runLock_; // held from the start to the end of a run
};

} // namespace kelvo
