/*
 * For each file a restore writes, this code decides whether an existing target is replaced, then
 * copies it with retries. MayReplace asks the host and keeps "to all" answers in the TBO's
 * FOverwriteAll and FSkipAll flags, listing each target it keeps. Copy calls MayReplace first,
 * then loops over copy attempts. ReportKept turns the kept list into one warning, and Reset clears
 * the flags and the list between passes. A Cancel answer or a stop request ends the run: the
 * reason goes to the log and a std::runtime_error is thrown.
 */
#include "restore/OverwriteRule.h"

#include "engine/Backup.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/Stream.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace kelvo {

namespace {

// lstat is used, so a dangling symbolic link still counts as something there and leads to the
// question.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The same size and, within the two seconds some file systems keep, time.
bool SameFile(const std::string& path, const IncomingFile& incoming) {
    struct stat info {};
    // lstat together with S_ISREG means a link or folder at the target never matches. For example,
    // a 100-byte file modified at 1000 matches an incoming 100-byte file at 1002, but not one at
    // 1003.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size == incoming.Size &&
           std::llabs(info.st_mtim.tv_sec - incoming.Modified) <= 2;
}

} // namespace

void OverwriteRule::Reset() {
    bo_.FOverwriteAll = bo_.FSkipAll = false;
    kept_.clear();
}

bool OverwriteRule::MayReplace(const std::string& target, const IncomingFile* incoming) {
    // A missing target, or an earlier "Yes to all", needs no question.
    if (!Exists(target) || bo_.FOverwriteAll)
        return true;
    // When the host says this backup overwrites all files, an identical file is not passed over;
    // it goes on to the question below.
    if (incoming && !(bo_.Host() && bo_.Host()->OverwritesAll(bo_.FBackup)) &&
        SameFile(target, *incoming))
        return false; // nothing to decide: it is the file restored
    // Without a host, or after "No to all", the answer stays No, so the target is kept.
    OverwriteAnswer answer = OverwriteAnswer::No;
    if (!bo_.FSkipAll && bo_.Host())
        answer = bo_.Host()->AskOverwrite(bo_.FBackup, target);
    switch (answer) {
    case OverwriteAnswer::Cancel:
        // Abort never returns, so this case cannot fall into YesToAll.
        Abort("_Aborted", "");
    case OverwriteAnswer::YesToAll:
        bo_.FOverwriteAll = true;
        return true;
    case OverwriteAnswer::Yes:
        return true;
    case OverwriteAnswer::NoToAll:
        bo_.FSkipAll = true;
        break;
    case OverwriteAnswer::No:
        break;
    }
    bo_.FBackup.Task().Log().AddEntry(2, kLogInfo, Msg("_SkippedExistingFile") + target);
    // Every target that is declined, whether asked or not, is logged and listed for ReportKept.
    kept_.push_back(target);
    return false;
}

void OverwriteRule::ReportKept() {
    if (kept_.empty())
        return;
    const size_t count = kept_.size();
    // The list is cleared before logging, so a second call in the same pass reports nothing.
    kept_.clear();
    bo_.FBackup.Task().Log().AddEntry(
        2, kLogWarning,
        count == 1 ? "1 file that was there already was kept; it is named in the log."
                   : std::to_string(count) +
                         " files that were there already were kept; they are listed in the log.");
}

void OverwriteRule::Failed(const std::string& target, const std::string& reason) {
    bo_.FBackup.Task().Log().AddEntry(2, kLogError,
                                      Msg("_NotCreatedDestFile") + target +
                                          (reason.empty() ? "" : " (" + reason + ")"));
}

bool OverwriteRule::Copy(const std::string& source, const std::string& target,
                         const IncomingFile* listed) {
    IncomingFile incoming;
    // Without a listing, this method makes the folder itself and reads the source's size and time.
    // If stat fails, the identical-file check is skipped and only the question decides.
    if (!listed) {
        MakeFolders(ParentFolder(target), kPrivateFolder);
        struct stat facts {};
        if (::stat(source.c_str(), &facts) == 0) {
            incoming = {facts.st_size, facts.st_mtim.tv_sec};
            listed = &incoming;
        }
    }
    if (!MayReplace(target, listed))
        return false;
    // The source is opened again for every attempt.
    for (;;) {
        const auto stream = FileReadStream::Open(source);
        if (!stream) {
            Failed(target, std::string("source: ") + std::strerror(errno));
            return false;
        }
        // Written beside the target, renamed over it when complete: a copy
        // that fails never costs the file that was there.
        const CopyResult result = CopyToFile(*stream, target, [&](size_t bytes) {
            // Bytes are added to the run's transfer count, and the callback answers false once a
            // stop is requested.
            bo_.Transferred(static_cast<int64_t>(bytes));
            return !bo_.IsStopRequested();
        });
        // The copy has its source's mode and times: given to the file it
        // was written to, from the source it was read from.
        if (result == CopyResult::Done)
            return true;
        // A copy cut short by a stop request ends the run instead of being offered a retry.
        if (bo_.IsStopRequested())
            Abort("_Aborted", "");
        const std::string reason = LastCopyFailureText();
        if (LastCopyFailure().Error == EBADMSG) { // damaged: no try makes it whole
            Failed(target, reason);
            return false;
        }
        // Without a host there is no retry: the target is logged as not created.
        const RetryAnswer answer =
            bo_.Host() ? bo_.Host()->AskRetry(bo_.FBackup, target, reason) : RetryAnswer::No;
        // The run's end names why the file could not be written.
        if (answer == RetryAnswer::Cancel)
            Abort("_AbortFileInUse", target + " (" + reason + ")");
        if (answer == RetryAnswer::No) {
            Failed(target, reason);
            return false;
        }
    }
}

// The log gets the specific reason, while the exception carries only the general aborted message.
void OverwriteRule::Abort(const std::string& key, const std::string& target) {
    bo_.FBackup.Task().Log().AddEntry(2, kLogError, Msg(key) + target);
    throw std::runtime_error(Msg("_Aborted"));
}

} // namespace kelvo
