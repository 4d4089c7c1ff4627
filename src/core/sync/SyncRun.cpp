#include "sync/SyncRun.h"

#include "app/Backup.h"
#include "app/Options.h"
#include "engine/SourceList.h"
#include "files/BuildTree.h"
#include "files/FolderListing.h"
#include "files/fDestination.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "sync/ItemMerge.h"
#include "sync/SyncFolders.h"
#include "sync/TreeCompare.h"

#include <stdexcept>

namespace kelvo {

namespace {

bool OnFtp(const KBT& task) {
    return task.FDestination.rb == kFtpServer;
}

TDir& FirstRoot(KBT& task) {
    if (task.FSource.Folders.empty())
        throw std::runtime_error(Msg("_ChooseFolder"));
    return *task.FSource.Folders.front();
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
    if (!bo.FSyncRoot)
        BuildLists(bo);
    folders_ = std::make_unique<SyncFolders>(bo, first, second, ftp);
}

void SyncRun::BuildLists(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    TDir& first = FirstRoot(task);
    TDir& second = task.FDestination.Folder;
    first.FTask = second.FTask = &task;
    const std::vector<UselessFile> useless =
        options_ ? options_->UselessFiles : std::vector<UselessFile>{};
    // A folder that is not there yet is empty: the run makes it.
    if (IsDirectory(first.FullName())) {
        CreateSourceList(task, useless, &first);
    } else {
        first.ClearFound();
        BuildTree(first);
    }
    if (OnFtp(task) || IsDirectory(second.FullName()))
        CreateDestinationList(task, useless);
    else
        second.ClearFound();
    KeyInFirstNamespace(second, WithoutTrailingSlash(second.FullName()),
                        WithoutTrailingSlash(first.FullName()));
    BuildTree(second);
}

void SyncRun::Work(TBO& bo) {
    TreeCompare compare(bo, *folders_);
    if (bo.FSyncRoot)
        compare.CompareFrom(*bo.FSyncRoot);
    else
        compare.CompareRoots();
    if (!bo.IsStopRequested())
        MergeItems(bo, *folders_);
}

void SyncRun::Closing(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    task.FGeneral.WorkingNow = false;
    // New copies are on the media before the run reports them.
    if (folders_)
        FlushFileSystem(folders_->FirstPath());
    if (!OnFtp(task))
        FlushFileSystem(WithoutTrailingSlash(task.FDestination.Folder.FullName()));
    Disconnect(bo);
    task.Save(false);
}

void SyncRun::Abandon(TBO& bo) {
    Disconnect(bo);
}

void SyncRun::Disconnect(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (task.FDestination.Folder.FDestination)
        task.FDestination.Folder.FDestination->Disconnect();
    ftpPassword_.Forget(bo);
}

} // namespace kelvo
