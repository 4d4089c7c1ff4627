#include "sync/SyncRun.h"

#include "engine/WorkFileSweep.h"

#include "app/Options.h"
#include "engine/Backup.h"
#include "engine/Masks.h"
#include "engine/SourceList.h"
#include "files/BuildTree.h"
#include "files/FolderListing.h"
#include "files/fDestination.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "sync/SyncComparison.h"
#include "sync/SyncFolders.h"
#include "sync/SyncItems.h"
#include "sync/TreeCompare.h"

#include <stdexcept>

namespace kelvo {

namespace {

bool OnFtp(const KBT& task) {
    return task.FDestination.rb == kFtpServer;
}

// Drops the entries a search found at or below the folder.
void LeaveOut(TDir& root, const std::string& folder) {
    auto below = [&](const auto& entry) { return AtOrBelow(entry->FullName(), folder); };
    std::erase_if(root.FFoundDirs, below);
    std::erase_if(root.FFoundFiles, below);
}

TDir& FirstRoot(KBT& task) {
    if (task.FSource.Folders.empty())
        throw std::runtime_error(Msg("_ChooseFolder"));
    return *task.FSource.Folders.front();
}

// The entry of the lists just made whose key is the path: a single file of
// the task, the first folder itself, or an entry of either folder.
TFD& EntryAt(KBT& task, const std::string& path) {
    const std::string key = WithoutTrailingSlash(path);
    for (const auto& file : task.FSource.Files)
        if (file->FullName() == key)
            return *file;
    TDir& first = FirstRoot(task);
    if (WithoutTrailingSlash(first.FullName()) == key)
        return first;
    for (TDir* root : {&first, &task.FDestination.Folder}) {
        for (const auto& folder : root->FFoundDirs)
            if (folder->FullName() == key)
                return *folder;
        for (const auto& file : root->FFoundFiles)
            if (file->FullName() == key)
                return *file;
    }
    throw std::runtime_error(key + " is not among the items this task synchronizes.");
}

} // namespace

SyncRun::SyncRun(const TOptions* options) : OperationRun(options) {}

SyncRun::~SyncRun() = default;

void SyncRun::BeginSizeOnlyPass(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    TDir& first = FirstRoot(task);
    TDir& second = task.FDestination.Folder;
    TfDestination* ftp = nullptr;
    if (OnFtp(task)) {
        ftpPassword_.Ask(bo);
        ftp = &DestinationEndpoint(task);
        ftp->Connect();
    }
    // What a killed run was writing is in one folder or the other.
    bo.SweepKilledRuns();
    bo.KilledRunCleared();
    bo.CoverWorkFolder(first.FullName());
    if (!OnFtp(task))
        bo.CoverWorkFolder(second.FullName());
    if (!bo.FSyncRoot)
        BuildLists(bo);
    if (!bo.FSyncRootPath.empty())
        bo.FSyncRoot = &EntryAt(task, bo.FSyncRootPath);
    folders_ = std::make_unique<SyncFolders>(bo, first, second, ftp);
}

void SyncRun::BuildLists(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    TDir& first = FirstRoot(task);
    TDir& second = task.FDestination.Folder;
    first.FTask = second.FTask = &task;
    const std::vector<UselessFile> useless =
        options_ ? options_->UselessFiles : std::vector<UselessFile>{};
    // A local folder that is not there yet is empty: the run makes it. A
    // share or a disk must be reached: nothing is copied to where it should
    // be mounted.
    if (IsDirectory(first.FullName()))
        CreateSourceList(task, useless, &first);
    else if (first.Endpoint.Kind == kLanFolder)
        throw std::runtime_error(Msg("_LANFolderNotAccessible") + ": (" + first.FullName() + ")");
    else
        first.ClearFound();
    if (task.FDestination.rb != kLocalFolder || IsDirectory(second.FullName()))
        CreateDestinationList(task, useless);
    else
        second.ClearFound();
    // The task's masks choose the files on both sides.
    const FileFilter filter = TaskFileFilter(task.FSource, options_);
    for (TDir* root : {&first, &second})
        std::erase_if(root->FFoundFiles,
                      [&](const auto& file) { return !filter.Accepts(file->Name()); });
    const std::string firstPath = WithoutTrailingSlash(first.FullName());
    const std::string secondPath = WithoutTrailingSlash(second.FullName());
    // One folder inside the other must not be copied into itself again at
    // every run.
    if (!OnFtp(task) && AtOrBelow(secondPath, firstPath))
        LeaveOut(first, secondPath);
    if (!OnFtp(task) && AtOrBelow(firstPath, secondPath))
        LeaveOut(second, firstPath);
    BuildTree(first);
    KeyInFirstNamespace(second, secondPath, firstPath);
    BuildTree(second);
}

void SyncRun::Work(TBO& bo) {
    // A single file the user chose is merged alone; a folder or file of the
    // trees is compared with what lies below it; the whole task is both.
    if (const auto* item = dynamic_cast<const TFis*>(bo.FSyncRoot)) {
        MergeItems(bo, *folders_, item);
        return;
    }
    TreeCompare compare(bo, *folders_);
    if (bo.FSyncRoot) {
        compare.CompareFrom(*bo.FSyncRoot);
        return;
    }
    compare.CompareRoots();
    if (!bo.IsStopRequested())
        MergeItems(bo, *folders_);
}

void SyncRun::Closing(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    // New copies are on the media before the run reports them; a side
    // nothing was written to is left alone.
    if (folders_ && folders_->Wrote(1))
        FlushFileSystem(folders_->FirstPath());
    if (folders_ && folders_->Wrote(2) && !OnFtp(task))
        FlushFileSystem(WithoutTrailingSlash(task.FDestination.Folder.FullName()));
    Disconnect(bo);
    RecordComparison(bo);
    task.SaveRunState();
}

void SyncRun::Abandon(TBO& bo) {
    Disconnect(bo);
    RecordComparison(bo);
    // A stopped or failed run ran all the same: its time is the task's.
    bo.FBackup.Task().SaveRunState();
}

void SyncRun::RecordComparison(TBO& bo) {
    if (folders_)
        bo.SetComparison(CollectComparison(folders_->Root(1), folders_->Root(2)));
}

void SyncRun::Disconnect(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (task.FDestination.Folder.FDestination)
        task.FDestination.Folder.FDestination->Disconnect();
    ftpPassword_.Forget(bo);
}

} // namespace kelvo
