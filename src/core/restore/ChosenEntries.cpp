/*
 * Restores entries chosen from a backup's contents, whether they come from an archive, an FTP
 * server or plain set folders. RestoreChosenEntries sets the target, folder keeping and stack on
 * the engine, wraps the run in BeginInPlace and EndInPlace, and hands the list to
 * RestoreRun::RestoreChosen. That method opens the archive or checks the set, adds every entry's
 * size to the progress total through ChosenSize, and restores each entry with RestoreEntry until a
 * stop is requested. It then puts links back and settles folders. Each entry follows one of three
 * paths, chosen by whether an archive reader is open and whether the task is on FTP.
 */
#include "restore/ChosenEntries.h"

#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/PlainCopyWalk.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/zip/ZipReader.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"

namespace kelvo {

namespace {

// Whether an original path is the chosen entry's or, for a folder, below it.
bool Holds(const ChosenEntry& entry, const std::string& path, const std::string& original) {
    // The added "/" keeps siblings with longer names out: for path "/a/b", "/a/b/c" is held but
    // "/a/bc" is not; a file entry matches only its own path.
    return original == path || (entry.Folder && original.rfind(path + "/", 0) == 0);
}

} // namespace

void RestoreChosenEntries(TBackup& entry, const std::vector<ChosenEntry>& chosen,
                          const std::string& target, bool keepFolders,
                          const std::optional<std::string>& stack) {
    TBO& bo = entry.Engine();
    bo.FRestoreTarget = target;
    // An empty target means the original places, where folders are kept whatever keepFolders says.
    bo.FKeepFolders = target.empty() || keepFolders;
    bo.FRestoreStack = stack;
    bo.BeginInPlace(kRestoreOperation);
    RestoreRun(entry.Environment().Options).RestoreChosen(bo, chosen);
    bo.EndInPlace();
}

// The run's side: measure every entry, then restore each.
void RestoreRun::RestoreChosen(TBO& bo, const std::vector<ChosenEntry>& entries) {
    try {
        Begin(bo);
        // root_ must be set before ChosenSize and RestoreEntry run, as both build stored paths
        // from it.
        root_ = SetRoot(bo.FBackup.Task());
        // A gone backup is one error before anything is asked or written.
        if (IsArchive(bo.FBackup.Task()))
            OpenArchive(bo);
        else
            RequireSet(bo.FBackup.Task(), root_);
        // All sizes are summed before the first entry is restored, so progress has its whole total
        // from the start.
        for (const ChosenEntry& entry : entries)
            bo.FThread->FTotalSize += ChosenSize(bo, entry);
        for (const ChosenEntry& entry : entries) {
            if (bo.IsStopRequested())
                break;
            RestoreEntry(bo, entry);
        }
        PutLinksBack(bo);
        SettleFolders();
        rule_->ReportKept();
    } catch (const std::exception& error) {
        // Any exception ends the whole run as one logged error; entries not reached yet are not
        // restored.
        bo.FBackup.Task().Log().AddEntry(2, kLogError, error.what());
    }
    // Forget and Cleanup sit after the try block, so they run whether the run finished, was
    // stopped or threw.
    Forget();
    Cleanup(bo);
}

int64_t RestoreRun::ChosenSize(TBO& bo, const ChosenEntry& entry) {
    KBT& task = bo.FBackup.Task();
    const std::string path = WithoutTrailingSlash(entry.Path);
    int64_t bytes = 0, files = 0;
    if (reader_) {
        bo.SetStatus(Msg("_GettingFolderSize") + path);
        for (const ZipMember& member : reader_->Members())
            if (Holds(entry, path, OriginalOfStored(member.Name)))
                bytes += static_cast<int64_t>(member.Size);
    } else if (OnFtp(task)) {
        MeasureFtp(bo, path, bytes, files);
    } else if (entry.Folder) {
        WalkScope scope;
        scope.Filter = Filter(task);
        bytes = PlainCopyWalk(bo, scope).Measure(StoredPath(root_, path), {}).Bytes;
    } else {
        bytes = FileSize(StoredPath(root_, path));
    }
    return bytes;
}

void RestoreRun::RestoreEntry(TBO& bo, const ChosenEntry& entry) {
    KBT& task = bo.FBackup.Task();
    const std::string path = WithoutTrailingSlash(entry.Path);
    const std::string target = entry.Folder ? targets_->ForFolder(path) : targets_->ForFile(path);
    if (reader_) {
        for (const ZipMember& member : reader_->Members()) {
            const bool folder = member.IsFolder();
            // A folder member's name loses its last character before it is mapped to its original
            // path, so Holds compares it like a file path.
            const std::string original = OriginalOfStored(
                folder ? member.Name.substr(0, member.Name.size() - 1) : member.Name);
            if (IsPlugInData(member.Name) || !Holds(entry, path, original))
                continue;
            // The part of the original past the entry's path is appended to the target: entry
            // "/a/b", original "/a/b/c/d.txt" and target "/t/b" give "/t/b/c/d.txt".
            const std::string to = target + original.substr(path.size());
            if (folder)
                PutFolderMember(bo, member, to);
            else if (Inside(to) && MakeFolder(bo, ParentFolder(to)))
                PutMember(bo, member, to, Msg("_ExtractingFile") + member.Name);
        }
    } else if (OnFtp(task)) {
        if (entry.Folder)
            RestoreFtpTree(bo, path, target);
        else if (Inside(target))
            Fetch(bo, path, target, SnapshotTime(task, path));
    } else if (entry.Folder) {
        RestoreTree(bo, StoredPath(root_, path), target, false);
        ReportMissingCopies(bo, path, target);
    } else if (Inside(target) && AsRecorded(bo, StoredPath(root_, path), target)) {
        Put(bo, StoredPath(root_, path), target);
    }
}

} // namespace kelvo
