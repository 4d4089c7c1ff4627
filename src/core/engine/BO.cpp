#include "engine/BO.h"

#include "app/Options.h"
#include "app/RunRecord.h"
#include "engine/Backup.h"
#include "engine/CommSingleton.h"
#include "engine/OperationFactory.h"
#include "engine/ReportMail.h"
#include "engine/WorkFileSweep.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "net/SmtpClient.h"
#include "platform/SessionControl.h"
#include "task/TaskCheck.h"
#include "util/ControlCharacters.h"
#include "util/PathText.h"
#include "util/TextSplit.h"

#include <sys/resource.h>
#include <unistd.h>

namespace kelvo {

namespace {

constexpr const char* kSynchronize = "TSynchronize";
constexpr const char* kStop = "stop";
// One step of thread priority, as nice values count.
constexpr int kNiceStep = 5;

} // namespace

TBOThread::TBOThread(TBO& owner) : FOperationObject(owner) {
    thread_ = std::thread(&TBOThread::Loop, this);
}

TBOThread::~TBOThread() {
    {
        std::lock_guard lock(mutex_);
        terminate_ = true;
    }
    changed_.notify_all();
    FOperationObject.FStopEvent.Set(); // a run waiting for its turn ends
    thread_.join();
}

void TBOThread::Resume() {
    std::lock_guard lock(mutex_);
    resume_ = running_ = true;
    changed_.notify_all();
}

bool TBOThread::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void TBOThread::WaitParked() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !running_; });
}

void TBOThread::Loop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return resume_ || terminate_; });
            if (terminate_)
                return;
            resume_ = false;
        }
        // Raising the priority needs rights the user may not have: then it stays.
        if (nice_)
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), *nice_);
        RunOnce();
        std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }
}

void TBOThread::RunOnce() {
    TBO& bo = FOperationObject;
    bo.ShowTaskStatus(Msg("BACKUP_MESS_WAITING"), kStatusWorking);
    if (!FEvent)
        FEvent = TCommSingleton::Instance().Enqueue();
    const int fired = *AutoResetEvent::WaitAny(bo.FStopEvent, *FEvent->FHandle);
    if (fired == 1) {
        TakeTurn();
        TCommSingleton::Instance().Dequeue(FEvent->FHandle.get(), true);
        FEvent.reset();
        bo.FStopEvent.Reset();
    } else {
        TCommSingleton::Instance().Dequeue(FEvent->FHandle.get(), false);
        FEvent.reset();
        bo.FinalReport();
        bo.ShowTaskStatus(Msg("_Stopped"), kStatusProblems);
    }
    bo.ReleaseRunLock();
    if (RunHost* host = bo.Host())
        host->PassFinished(bo.FBackup);
}

// Both passes of the run, the size-only one first.
void TBOThread::TakeTurn() {
    TBO& bo = FOperationObject;
    bo.ShowTaskStatus(Msg("_Processing"), kStatusWorking);
    try {
        RunPasses* passes = bo.Passes();
        if (bo.Command() == kSynchronize && passes) {
            bo.FAbortAfterPrescan = false;
            bo.FPrescan = true;
            passes->RunOperation(bo);
            bo.FPrescan = false;
            if (bo.FAbortAfterPrescan || !bo.BeginRealPass()) {
                // Ended after its size-only pass, a stop too: it ran, and
                // its time is the task's.
                if (bo.FOperation != kRestoreOperation)
                    bo.FBackup.Task().SaveRunState();
                bo.FinalReport();
            } else
                passes->RunOperation(bo);
        }
    } catch (const std::exception& error) {
        bo.FPrescan = false;
        const std::string text = error.what();
        // What the user's stop broke off (a transfer cut short) is no error
        // of the run: it ends as stopped, the reason kept in the log. Any
        // other end (the program closing) keeps the error: never a success.
        if (bo.Command() == kStop && text != Msg("_Aborted")) {
            bo.FBackup.Task().Log().AddEntry(2, kLogInfo, text);
            bo.FinalReport();
            return;
        }
        ++bo.FErrorCount;
        if (text != Msg("_Aborted"))
            bo.FBackup.Task().Log().AddEntry(2, kLogError, text);
        else
            FStatusCode = kStatusAborted;
        bo.SetTaskStatus(text);
        SetStatusText(Msg("_LastTaskStatus") + text);
        bo.ShowTaskStatus(text, kStatusProblems);
        bo.FinalReport();
    }
}

std::string TBOThread::StatusText() const {
    std::lock_guard lock(statusLock_);
    return statusText_;
}

void TBOThread::SetStatusText(std::string text) {
    std::lock_guard lock(statusLock_);
    statusText_ = std::move(text);
}

TBO::TBO(TBackup& owner) : FBackup(owner), host_(owner.Environment().Host) {
    // A task shows how its last run ended, also in a program started since.
    taskStatus_ = RunRecord::Read(owner.Task().Folder(), owner.Task().FGeneral.Name).LastResult;
}

std::string TBO::TaskStatus() const {
    std::lock_guard lock(taskStatusLock_);
    return taskStatus_;
}

void TBO::SetTaskStatus(std::string text) {
    std::lock_guard lock(taskStatusLock_);
    taskStatus_ = std::move(text);
}

std::vector<ComparedEntry> TBO::Comparison() const {
    std::lock_guard lock(taskStatusLock_);
    return comparison_;
}

void TBO::SetComparison(std::vector<ComparedEntry> entries) {
    std::lock_guard lock(taskStatusLock_);
    comparison_ = std::move(entries);
}

RunSnapshot TBO::Snapshot() const {
    RunSnapshot run;
    const std::string command = Command();
    run.Busy = !command.empty();
    run.Stopping = command == kStop;
    run.Prescan = FPrescan;
    run.TaskStatus = TaskStatus();
    run.FilesProcessed = FFilesProcessed;
    run.FilesTransferred = FFilesTransferred;
    run.Errors = FErrorCount;
    const TBOThread* thread = nullptr;
    {
        std::lock_guard lock(threadLock_);
        thread = FThread.get(); // made once, at the first run, and kept
    }
    if (thread) {
        run.StatusCode = thread->FStatusCode;
        run.StatusText = thread->StatusText();
        run.TotalSize = thread->FTotalSize;
        run.Transferred = thread->FTransferred;
    }
    return run;
}

TBO::~TBO() {
    FThread.reset();
}

std::string TBO::Command() const {
    std::lock_guard lock(commandLock_);
    return command_;
}

void TBO::SetCommand(std::string command) {
    std::lock_guard lock(commandLock_);
    command_ = std::move(command);
}

void TBO::PrepareThread() {
    FSyncRoot = nullptr;
    FSyncRootPath.clear();
    if (!FThread) {
        auto thread = std::make_unique<TBOThread>(*this);
        std::lock_guard lock(threadLock_); // a window may take a snapshot meanwhile
        FThread = std::move(thread);
    }
    // Normal is the priority the program itself was started with.
    static const int normal = ::getpriority(PRIO_PROCESS, 0);
    const std::string& priority = FBackup.Task().FGeneral.Priority;
    if (priority == "Low")
        FThread->SetNice(normal + kNiceStep);
    else if (priority == "Normal")
        FThread->SetNice(normal);
    else if (priority == "High")
        FThread->SetNice(normal - kNiceStep);
}

void TBO::StartBackup() {
    StartOperation(kBackupOperation);
}

void TBO::StartRestore(const std::string& target, bool keepFolders,
                       const std::optional<std::string>& stack) {
    FRestoreTarget = target;
    FKeepFolders = target.empty() || keepFolders;
    FRestoreStack = stack;
    StartOperation(kRestoreOperation);
}

void TBO::StartSync(TFD* entry) {
    StartOperation(kSyncOperation, entry);
}

void TBO::StartSyncAt(const std::string& path) {
    StartOperation(kSyncOperation, nullptr, path);
}

void TBO::StartOperation(int operation, TFD* syncRoot, const std::string& syncRootPath) {
    FOperation = operation; // a start that fails reports on this operation
    try {
        Start(operation, syncRoot, syncRootPath);
    } catch (const std::exception& error) {
        // The report is of a run that never began, and says why: its error
        // needs the run's lists even when no thread was made for it.
        if (!FThread)
            PrepareThread();
        FFilesProcessed = FFilesTransferred = FCompressedSize = FUncompressedSize = 0;
        FErrorCount = 0;
        if (FThread) {
            FThread->FStartTime = 0;
            FThread->FTotalSize = FThread->FDeletedSize = FThread->FDeletedCount = 0;
            FThread->FTransferred = 0;
            FThread->FStatusCode = kStatusProblems;
        }
        AttachRunLists();
        FBackup.Task().Log().AddEntry(2, kLogError, error.what());
        FinalReport();
        ShowTaskStatus(error.what(), kStatusProblems);
    }
}

void TBO::WaitIdle() {
    if (FThread)
        FThread->WaitParked();
}

// The thread parked, the task's lock taken: the run is ours.
void TBO::TakeRun(int operation) {
    PrepareThread();
    FThread->WaitParked();
    FTaskFileName = FBackup.Task().FileName();
    runLock_ = std::make_unique<RunLock>(FTaskFileName, FBackup.Task().FGeneral.Name);
    FLastRunKilled = runLock_->LastRunKilled();
    CoverWorkFolder(ParentFolder(FTaskFileName)); // the task file is saved through a work file
    FOperation = operation;
    FErrorCount = 0;
    FLinksFollowedTold = false;
    FThread->FStatusCode = kStatusWorking;
}

void TBO::Start(int operation, TFD* syncRoot, const std::string& syncRootPath) {
    // A task file changed by hand may name a set outside its destination,
    // or a path that means another folder than the user meant.
    // Defaults in place of what a damaged file lost would back up the wrong
    // things, or nothing, as if all were well.
    if (const std::string damage = TaskFileDamage(FBackup.Task()); !damage.empty())
        throw std::runtime_error(damage);
    ValidateTask(FBackup.Task());
    TakeRun(operation);
    FSyncRoot = syncRoot;
    FSyncRootPath = syncRootPath;
    if (!passes_)
        ownPasses_ = MakeOperationRun(operation, FBackup.Environment().Options);
    SetCommand(kSynchronize);
    FThread->Resume();
}

void TBO::BeginInPlace(int operation) {
    TakeRun(operation);
    KBT& task = FBackup.Task();
    FFilesProcessed = FFilesTransferred = FCompressedSize = FUncompressedSize = 0;
    FThread->FTotalSize = FThread->FDeletedSize = FThread->FDeletedCount = 0;
    FThread->FTransferred = 0;
    SetCommand(kSynchronize);
    task.RunHost = this;
    AttachRunLists();
    task.Log().BeginRun();
    FThread->FStartTime = DateTimeFromSystem(FBackup.Environment().TimeSource->Now());
    ShowTaskStatus(Msg("_Executing"), kStatusWorking);
}

void TBO::EndInPlace() {
    FinalReport();
    FRestoreTarget.clear();
    ReleaseRunLock();
}

void TBO::CoverWorkFolder(const std::string& folder) {
    if (runLock_)
        runLock_->CoverFolder(WithoutTrailingSlash(folder));
}

size_t TBO::SweepKilledRuns() {
    if (!runLock_ || !FLastRunKilled)
        return 0;
    const std::vector<std::string> removed = RemoveWorkOfKilledRuns(runLock_->KilledRuns());
    auto& log = FBackup.Task().Log();
    for (const std::string& path : removed)
        log.AddEntry(4, kLogStatus, "Removed " + path + ", left by a run that did not end");
    if (!removed.empty())
        log.AddEntry(2, kLogStatus,
                     "Removed " + std::to_string(removed.size()) +
                         " unfinished file(s) of an earlier run that did not end");
    return removed.size();
}

void TBO::KilledRunCleared() {
    if (runLock_ && FLastRunKilled)
        runLock_->ForgetKilledRuns();
    FLastRunKilled = false;
}

void TBO::ReleaseRunLock() {
    if (runLock_ && FLastRunKilled)
        runLock_->PassOnKilledMark(); // what the killed run left is still there
    runLock_.reset();
}

bool TBO::BeginRealPass() {
    // One step with the stop's: a stop asked for between the passes is never
    // overwritten by the real pass's start.
    std::lock_guard lock(commandLock_);
    if (command_ == kStop)
        return false;
    command_ = kSynchronize;
    return true;
}

void TBO::RequestStop() {
    std::lock_guard lock(commandLock_);
    if (command_.empty())
        return;
    command_ = kStop;
    FStopEvent.Set();
}

bool TBO::IsStopRequested() const {
    return (FThread && FThread->Terminated()) || Command() == kStop;
}

bool TBO::HasErrors() const {
    if (FErrorCount > 0)
        return true;
    if (!FThread)
        return false;
    std::lock_guard lock(FThread->FRunLists.Lock);
    return !FThread->FRunLists.Errors.empty();
}

void TBO::ShowTaskStatus(const std::string& text, int code) {
    // Texts made to follow the task's name (" stopped by user!") stand alone here.
    const std::string shown = WithoutLeadingBlanks(text);
    SetTaskStatus(shown);
    if (host_)
        host_->ShowStatus(FBackup, shown, code);
}

void TBO::AttachRunLists() {
    if (!FThread)
        return;
    {
        std::lock_guard lock(FThread->FRunLists.Lock);
        FThread->FRunLists.Warnings.clear();
        FThread->FRunLists.Errors.clear();
        FThread->FRunLists.Summaries.clear();
    }
    FBackup.Task().Log().SetRunLists(&FThread->FRunLists);
}

void TBO::SetStatus(const std::string& text) {
    if (FThread) {
        FThread->SetStatusText(text);
        FThread->FStatusCode = kStatusWorking;
    }
    if (host_)
        host_->ShowStatus(FBackup, text, kStatusWorking);
}

void TBO::Refresh() {
    if (host_)
        host_->RepaintRow(FBackup);
}

void TBO::Transferred(int64_t bytes) {
    if (FThread)
        FThread->FTransferred += bytes;
}

int64_t TBO::StallSeconds() const {
    const TOptions* options = FBackup.Environment().Options;
    return options && options->StallTimeout > 0 ? options->StallTimeout : 60;
}

void TBO::ConnectionStatus(int channel, const std::string& text) {
    FBackup.Task().Log().AddEntry(channel, kLogInfo, text);
}

void TBO::ShowMessage(const std::string& text) {
    if (host_)
        host_->ShowMessage(FBackup, text);
}

void TBO::FinalReport() {
    RunStatistics run;
    run.OperationKind = FOperation;
    if (FThread) {
        std::lock_guard lock(FThread->FRunLists.Lock);
        run.Warnings = FThread->FRunLists.Warnings;
        run.Errors = FThread->FRunLists.Errors;
        run.StartTime = FThread->FStartTime;
        run.TotalSize = FThread->FTotalSize;
        run.Transferred = FThread->FTransferred;
        run.DeletedSize = FThread->FDeletedSize;
        run.DeletedCount = FThread->FDeletedCount;
        run.StatusCode = FThread->FStatusCode;
    }
    run.EndTime = DateTimeFromSystem(std::chrono::system_clock::now());
    if (run.StartTime == 0)
        run.StartTime = run.EndTime;
    run.FilesProcessed = FFilesProcessed;
    run.FilesTransferred = FFilesTransferred;
    run.CompressedSize = FCompressedSize;
    run.UncompressedSize = FUncompressedSize;
    run.ErrorCount = FErrorCount;
    run.Stopped = Command() == kStop;
    const ReportOutcome report = BuildFinalReport(run);
    TDebug& log = FBackup.Task().Log();
    for (const std::string& line : report.Lines)
        log.AddEntry(2, kLogSummary, line);
    FErrorCount = report.ErrorCount;
    ShowTaskStatus(report.TaskStatus, report.StatusCode);
    if (FThread)
        FThread->FStatusCode = report.StatusCode;
    const RunCategories categories = Categories();
    if (host_) {
        host_->RunEnded(FBackup, report);
        const RunNotification notification =
            BuildRunNotification(FBackup.Task().FGeneral, categories);
        if (!notification.Sound.empty() || notification.Kind != NotificationKind::None)
            host_->Notify(FBackup, notification);
    }
    SendReportMail(categories);
    // A restore leaves the task's protection as it was: only its runs count.
    if (FOperation != kRestoreOperation)
        RunRecord::Note(FBackup.Task().Folder(), FBackup.Task().FGeneral.Name, report.TaskStatus,
                        report.StatusCode == kStatusSuccess);
    if (FThread)
        FThread->SetStatusText(Msg("_LastTaskStatus") + report.TaskStatus);
    log.EndRun();
    log.SetRunLists(nullptr);
    // However the run ended, the task may be started again.
    FBackup.Task().FGeneral.WorkingNow = false;
    FBackup.Task().RunHost = nullptr;
    SetCommand({});
    EndSession(report);
}

RunCategories TBO::Categories() const {
    RunCategories categories;
    if (FThread) {
        std::lock_guard lock(FThread->FRunLists.Lock);
        categories.Errors = FThread->FRunLists.Errors;
        categories.Warnings = FThread->FRunLists.Warnings;
        categories.Summaries = FThread->FRunLists.Summaries;
    }
    return categories;
}

void TBO::SendReportMail(const RunCategories& categories) {
    const TOptions* options = FBackup.Environment().Options;
    const TmGeneral& general = FBackup.Task().FGeneral;
    if (general.Email.empty() || !options)
        return;
    if (FThread)
        FThread->SetStatusText(Msg("_SendMAilReport"));
    Refresh();
    // Whatever happens to the mail, the run's outcome stays as it is; a mail
    // that did not go is told in the log, never dropped without a word.
    if (const std::optional<ReportMail> mail = BuildReportMail(general, categories, *options))
        if (!SendSmtpMail(options->SMTPServer, static_cast<long>(options->SMTPPort),
                          mail->FromAddress, MailRecipients(mail->To),
                          MailMessageText(*mail, MailDateNow())))
            FBackup.Task().Log().AddEntry(2, kLogWarning,
                                          "The report mail to " + Printable(general.Email) +
                                              " could not be sent through " + options->SMTPServer +
                                              ":" + std::to_string(options->SMTPPort) + ".");
}

void TBO::EndSession(const ReportOutcome& report) {
    const TmGeneral& general = FBackup.Task().FGeneral;
    // Only a backup that fully succeeded ends the session; log off first.
    if (FOperation != kBackupOperation || report.TaskStatus != Msg("_Successful") ||
        (!general.LogOff && !general.ShutDown))
        return;
    const SessionEndNotice notice = BuildSessionEndNotice(general.LogOff, general.ShutDown);
    TDebug& log = FBackup.Task().Log();
    log.AddEntry(2, kLogInfo, notice.Text);
    if (host_ && !host_->ConfirmSessionEnd(FBackup, notice)) {
        log.AddEntry(2, kLogInfo, "Cancelled by the user: the session stays as it is.");
        return;
    }
    SessionControl* session = FBackup.Environment().Session;
    SessionControl& control = session ? *session : TheSessionControl();
    if (general.LogOff)
        control.LogOff();
    if (general.ShutDown)
        control.PowerOff();
}

} // namespace kelvo
