#include "restore/OverwriteRule.h"

#include "app/Backup.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/Stream.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"

#include <stdexcept>
#include <sys/stat.h>

namespace kelvo {

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

void OverwriteRule::Reset() {
    bo_.FOverwriteAll = bo_.FSkipAll = false;
}

bool OverwriteRule::MayReplace(const std::string& target) {
    if (!Exists(target) || bo_.FOverwriteAll)
        return true;
    OverwriteAnswer answer = OverwriteAnswer::No;
    if (!bo_.FSkipAll && bo_.Host())
        answer = bo_.Host()->AskOverwrite(bo_.FBackup, target);
    switch (answer) {
    case OverwriteAnswer::Cancel:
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
    bo_.FBackup.Task().Log().AddEntry(4, kLogWarning, Msg("_SkippedExistingFile") + target);
    return false;
}

bool OverwriteRule::Copy(const std::string& source, const std::string& target) {
    MakeFolders(ParentFolder(target));
    if (!MayReplace(target))
        return false;
    for (;;) {
        const auto stream = FileReadStream::Open(source);
        if (!stream) {
            bo_.FBackup.Task().Log().AddEntry(4, kLogWarning, Msg("_NotCreatedDestFile") + target);
            return false;
        }
        // Written beside the target, renamed over it when complete: a copy
        // that fails never costs the file that was there.
        const CopyResult result = CopyToFile(*stream, target, [&](size_t bytes) {
            bo_.Transferred(static_cast<int64_t>(bytes));
            return !bo_.IsStopRequested();
        });
        if (result == CopyResult::Done) {
            CopyFileFacts(target, source);
            return true;
        }
        if (bo_.IsStopRequested())
            Abort("_Aborted", "");
        const RetryAnswer answer =
            bo_.Host() ? bo_.Host()->AskRetry(bo_.FBackup, target) : RetryAnswer::No;
        if (answer == RetryAnswer::Cancel)
            Abort("_AbortFileInUse", target);
        if (answer == RetryAnswer::No) {
            bo_.FBackup.Task().Log().AddEntry(4, kLogWarning, Msg("_SkippedFileInUse") + target);
            return false;
        }
    }
}

void OverwriteRule::Abort(const std::string& key, const std::string& target) {
    bo_.FBackup.Task().Log().AddEntry(2, kLogError, Msg(key) + target);
    throw std::runtime_error(Msg("_Aborted"));
}

} // namespace kelvo
