#include "engine/BackupRun.h"

#include "app/Options.h"
#include "engine/ArchiveBackup.h"
#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/PluginBackup.h"
#include "engine/SourceList.h"
#include "engine/SpecialPackage.h"
#include "engine/UnprotectedCopies.h"
#include "engine/WorkFileSweep.h"
#include "files/LocalFiles.h"
#include "files/SetManifest.h"
#include "files/fDestination.h"
#include "files/fSource.h"
#include "files/ftp/FtpClient.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/DiskFormatter.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/RegistryStore.h"
#include "sources/Reg.h"
#include "sources/SpecialItems.h"
#include "task/TaskFile.h"
#include "util/WorkName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

std::string ConfiguredFolder(const KBT& task) {
    return WithoutTrailingSlash(task.FDestination.Folder.FullName());
}

bool EmptyFolder(const std::string& path) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    ::closedir(folder);
    return empty;
}

} // namespace

BackupRun::BackupRun(const TOptions* options) : OperationRun(options) {}

BackupRun::~BackupRun() {
    DropEarlierRecord();
}

void BackupRun::DropEarlierRecord() {
    if (!earlierRecord_.empty())
        ::unlink(earlierRecord_.c_str());
    earlierRecord_.clear();
}

bool BackupRun::OnFtp(const KBT& task) const {
    return task.FDestination.rb == kFtpServer;
}

bool BackupRun::OnDisc(const KBT& task) const {
    return task.FDestination.rb == kOpticalDisc;
}

// Plain copies to a disc: the folder roots and single files, and the
// registry export, go on the disc in one session with the task file.
void BackupRun::BurnPlainCopies(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    std::vector<std::string> paths;
    for (const auto& root : task.FSource.Folders)
        paths.push_back(root->FullName());
    // Mail-client data: the package is made in the item's place.
    std::vector<std::pair<TFis*, std::string>> packages;
    const FileFilter filter = Scope(task).Filter;
    for (const auto& item : task.FSource.Files) {
        if (item->Special > 0) {
            packages.emplace_back(item.get(), CollectSpecialItem(bo, *item));
            paths.push_back(packages.back().second);
        } else if (filter.Accepts(item->Name())) {
            paths.push_back(item->FullName());
        }
    }
    // The registry export and the plug-ins' data are made in a working
    // folder and go on the disc in the set folder.
    const std::string working = TemporaryFolder() + task.FGeneral.Name + ".disc";
    MakeFolders(working);
    std::vector<std::string> made;
    TRegCollection& keys = task.FSource.Registry;
    if (keys.Count() > 0) {
        bo.SetStatus(Msg("_ProcessingReg"));
        keys.RegistryFile = ChildPath(working, "Registry.reg");
        ExportRegistryKeys(keys, TheRegistry(), [&](bool& abort) { abort = bo.IsStopRequested(); });
        made.push_back(keys.RegistryFile);
    }
    TfDestination local;
    local.SetKind(kLocalFolder);
    PluginTarget plugins;
    plugins.Root = working;
    plugins.Destination = &local;
    PluginBackup(bo, plugins).BackUp();
    if (IsDirectory(ChildPath(working, "Plug")))
        made.push_back(ChildPath(working, "Plug"));
    auto cleanUp = [&] {
        RemoveTree(working);
        for (const auto& [item, package] : packages)
            CleanupSpecial(*item, package);
    };
    disc_->EraseIfRequested();
    try {
        disc_->BurnList(paths, true, false, made);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

TfDestination& BackupRun::Destination(KBT& task) {
    return DestinationEndpoint(task);
}

WalkScope BackupRun::Scope(const KBT& task) const {
    WalkScope scope;
    scope.Filter = TaskFileFilter(task.FSource, options_);
    const bool changedOnly =
        task.FGeneral.ItemCollision == "version" || task.FGeneral.Complementary;
    scope.Rule = changedOnly ? CopyRule::Changed : CopyRule::Every;
    scope.DestinationType = static_cast<int>(task.FDestination.rb);
    scope.KeepLinks = task.FDestination.KeepsLinks();
    // The destination, and the temporary folder where archives are built.
    scope.Skipped.push_back(ConfiguredFolder(task));
    scope.Skipped.push_back(WithoutTrailingSlash(TemporaryFolder()));
    return scope;
}

void BackupRun::BeginSizeOnlyPass(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    archive_.reset();
    if (task.FDestination.dtype != kPlainCopies) {
        archive_ = std::make_unique<ArchiveBackup>(bo, TemporaryFolder());
        archive_->AskPassword();
    }
    if (OnFtp(task)) {
        destination_ = WithoutTrailingSlash(TemporaryFolder());
        MakeFolders(destination_);
        ftpPassword_.Ask(bo);
    } else {
        destination_ = ConfiguredFolder(task);
        // A relative or empty path would land wherever the program was started.
        if (destination_.empty() || destination_.front() != '/')
            throw std::runtime_error(Msg("_NotCreatedDestDir") + destination_);
    }
}

bool BackupRun::Stacking(const KBT& task) {
    return task.FDestination.rb != kOpticalDisc && task.FGeneral.SetCollision == "stack";
}

void BackupRun::Starting(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (OnDisc(task)) {
        disc_ = std::make_unique<DiscBurn>(bo);
        if (!disc_->PrepareWriter()) {
            disc_.reset();
            throw std::runtime_error(Msg("_CantPrepare"));
        }
        return;
    }
    if (task.FDestination.rb != kRemovableDisk || !task.FGeneral.FormatDisk)
        return;
    const std::string formatting = Msg("_Formatting");
    bo.ShowTaskStatus(formatting, kStatusWorking);
    task.Log().AddEntry(2, kLogStatus, formatting);
    DiskFormatter* formatter = bo.FBackup.Environment().Formatter;
    try {
        (formatter ? *formatter : TheDiskFormatter()).FormatDriveOf(destination_, "BackupDisk");
    } catch (const std::exception& error) {
        // The run goes on: the disk may well hold what it needs.
        task.Log().AddEntry(2, kLogWarning,
                            "Warning: Error occured while " + formatting + ":" + error.what());
    }
}

void BackupRun::PrepareRealPass(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    TmGeneral& general = task.FGeneral;
    bo.FSavedItemCollision = general.ItemCollision;
    newStack_.clear();
    bo.FOriginalDestDir = destination_;
    if (bo.FLastRunKilled)
        SweepWorkFiles(bo);
    if (!OnFtp(task) && !OnDisc(task))
        bo.CoverWorkFolder(destination_);
    ListUnlistedSets(bo);
    if (archive_) { // the archive lives in D itself
        archive_->Prepare(Destination(task), destination_);
        return;
    }
    // The program run before, or a disk formatted, changed the sources or
    // the set since the size-only pass planned the copies: plan again.
    if (!general.StartRunPath.empty() ||
        (task.FDestination.rb == kRemovableDisk && general.FormatDisk))
        plans_.clear();
    if (Stacking(task) && general.ItemCollision == "version")
        general.ItemCollision = "full"; // every stacked plain set is a full copy
    task.Log().AddEntry(2, kLogStatus, Msg("_CheckingDestDir"));
    if (general.bCount >= 1 && Stacking(task)) {
        newStack_ = NewStack(bo);
        task.FDestination.Stacks.push_back(newStack_);
    }
    const std::string name = SetFolderName(general.ArchiveFolderName, newStack_);
    setFolder_ = OnFtp(task) ? name : ChildPath(destination_, name);
    destination_ = ChildPath(destination_, name);
    // A new stacked set is filled under a work name: no restore takes a set
    // that is not complete for the last one.
    workSet_.clear();
    remoteSet_.clear();
    if (!newStack_.empty() && !OnFtp(task) && !OnDisc(task))
        destination_ = workSet_ = WorkName(destination_);
    if (!newStack_.empty() && OnFtp(task)) {
        remoteSet_ = setFolder_;
        setFolder_ = RemoteWorkName(setFolder_);
    }
}

void BackupRun::SweepWorkFiles(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    WorkFileSweep sweep;
    sweep.SetName = task.FGeneral.ArchiveFolderName;
    sweep.Temporary = WithoutTrailingSlash(TemporaryFolder());
    sweep.TaskName = task.FGeneral.Name;
    size_t removed = sweep.Run();
    if (OnFtp(task))
        removed += Destination(task).RemoveWorkInBase(sweep.SetName, archive_ ? "" : sweep.SetName);
    bo.SweepKilledRuns();
    bo.KilledRunCleared();
    if (removed > 0)
        task.Log().AddEntry(2, kLogStatus,
                            "Removed " + std::to_string(removed) +
                                " work file(s) left by an earlier run that did not end");
}

void BackupRun::Work(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (bo.FPrescan) {
        MeasureRoots(bo);
        return;
    }
    if (OnDisc(task) && !archive_) {
        CheckSources(bo);
        BurnPlainCopies(bo);
        return;
    }
    CheckSources(bo);
    if (!OnFtp(task) && !OnDisc(task)) {
        // The size-only pass listed the set through the link: what it saw
        // there is not in the folder made in its place.
        if (ClearLinksBelow(task, bo.FOriginalDestDir, destination_))
            plans_.clear();
        Destination(task).MakeDir(destination_);
    }
    // The record goes before anything in the set changes, the task file's
    // copy too: a run killed after that leaves no record vouching for it.
    bo.FCopyHashes.clear();
    if (!archive_ && OnFtp(task)) {
        BeginRemoteRecord(task);
    } else if (!archive_) {
        // Its hashes still hold for the copies this run leaves alone.
        DropEarlierRecord();
        earlierRecord_ = SetManifest::PutAside(PlainSetFolder(bo), RecordOf(task));
    }
    if (!OnDisc(task))
        CopyTaskFile(bo);
    if (archive_) {
        PlainCopyWalk walk(bo, Scope(task));
        archive_->QueueRoots(walk);
        archive_->QueueSingleFiles(Scope(task).Filter);
        BackUpRegistry(bo);
        PluginBackup plugins(bo, Plugins(bo)); // its working folder goes after the build
        plugins.BackUp();
        archive_->Build();
        return;
    }
    const CopyHashing hashing; // each copy's hash for the set's record
    BackUpRoots(bo);
    if (OnFtp(task))
        UploadSingleFiles(bo);
    else
        CopySingleFiles(bo);
    BackUpRegistry(bo);
    if (!bo.IsStopRequested())
        PluginBackup(bo, Plugins(bo)).BackUp();
    if (OnFtp(task))
        TellUnsent(task);
}

// Files not sent after the server was given up, in one error.
void BackupRun::TellUnsent(KBT& task) {
    TfDestination& to = Destination(task);
    if (const int64_t unsent = to.TakeUnsent(); unsent > 0)
        task.Log().AddEntry(2, kLogError,
                            std::to_string(unsent) +
                                " more file(s) were not sent: " + to.StallText());
}

// namespace

void BackupRun::CheckSources(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    unreadable_.clear();
    size_t sources = 0, missing = 0, empty = 0;
    for (const auto& root : task.FSource.Folders) {
        ++sources;
        root->FTask = &task;
        const std::string path = WithoutTrailingSlash(root->FullName());
        struct stat info {};
        int error = 0;
        if (!SourceEndpoint(*root).Connect())
            error = EHOSTUNREACH;
        else if (::stat(path.c_str(), &info) != 0)
            error = errno;
        else if (!S_ISDIR(info.st_mode))
            error = ENOTDIR;
        else if (::access(path.c_str(), R_OK | X_OK) != 0)
            error = errno;
        if (error == 0) {
            empty += EmptyFolder(path) ? 1 : 0;
            continue;
        }
        ++missing;
        unreadable_.push_back(path);
        task.Log().AddEntry(2, kLogError,
                            "Cannot read the source folder " + path + ": " + std::strerror(error));
    }
    for (const auto& item : task.FSource.Files) {
        ++sources;
        struct stat info {};
        if (item->Special <= 0 && ::stat(item->FullName().c_str(), &info) != 0)
            ++missing; // the item merge names it
    }
    const bool otherData = task.FSource.Registry.Count() > 0 || !task.FSource.Plugins.empty();
    // Nothing to back up is no successful backup.
    if (sources == 0 && !otherData)
        throw std::runtime_error("The task names nothing to back up: add folders, files, "
                                 "registry keys or settings to it.");
    // A disk that is not mounted must not turn the backup into an empty one.
    if (sources > 0 && missing == sources && !otherData)
        throw std::runtime_error("None of the task's sources could be read: nothing was backed "
                                 "up, and the previous backup is kept.");
    // Nor an empty mount point of one: a backup already made is not replaced
    // by nothing.
    if (sources > 0 && missing + empty == sources && !otherData && task.FGeneral.bCount > 0)
        throw std::runtime_error("The task's source folders are empty: nothing was backed up, "
                                 "and the previous backup is kept. Is the disk that holds them "
                                 "mounted?");
    // An archive replaces the whole set: never with one that lacks a folder.
    if (archive_ && !unreadable_.empty())
        throw std::runtime_error("The archive was not made, for a source folder could not be "
                                 "read: the previous backup is kept.");
}

PluginTarget BackupRun::Plugins(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    PluginTarget target;
    target.Destination = &Destination(task);
    target.Archive = archive_.get();
    target.Ftp = OnFtp(task);
    target.RemoteSet = setFolder_;
    // Archives and uploads take the plug-in data from a working folder.
    target.Root =
        archive_ || target.Ftp ? TemporaryFolder() + task.FGeneral.Name + ".plugins" : destination_;
    return target;
}

void BackupRun::BackUpRegistry(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    TRegCollection& keys = task.FSource.Registry;
    if (keys.Count() == 0 || bo.IsStopRequested())
        return;
    bo.SetStatus(Msg("_ProcessingReg"));
    keys.RegistryFile = ChildPath(destination_, "Registry.reg");
    for (const TReg& key : keys.Items())
        task.Log().AddEntry(2, kLogInfo, Msg("_ExportRegistry") + key.Path);
    ExportRegistryKeys(keys, TheRegistry(), [&](bool& abort) { abort = bo.IsStopRequested(); });
    const int64_t size = FileSize(keys.RegistryFile);
    bo.FThread->FTotalSize += size;
    if (archive_) {
        // Task masks that reject the name keep it out, as for any file.
        if (Scope(task).Filter.Accepts("Registry.reg"))
            archive_->QueueMade(keys.RegistryFile, "Registry.reg");
        else
            ::unlink(keys.RegistryFile.c_str());
    } else if (OnFtp(task)) {
        if (!Destination(task).UploadToBase(keys.RegistryFile, setFolder_))
            task.Log().AddEntry(4, kLogWarning, Msg("_NotCreatedDestFile") + keys.RegistryFile);
        ::unlink(keys.RegistryFile.c_str());
        ::rmdir(destination_.c_str()); // the local working folder, made for the export
    } else {
        ++bo.FFilesTransferred;
        bo.FThread->FTransferred += size;
    }
    bo.Refresh();
}

void BackupRun::CopyTaskFile(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    TfDestination& to = Destination(task);
    const std::string cannotWrite = "Cannot write kbt file to destination";
    // Whoever holds the medium must not read the backup's password beside it.
    const std::string text = TaskFile::TextWithoutSecrets(bo.FTaskFileName, task.FGeneral.Name);
    const std::string name = task.FGeneral.Name + ".kbt";
    if (OnFtp(task)) {
        // A scratch copy to upload, written again by every run: one a killed
        // run left is replaced and removed by the next.
        const std::string local = TemporaryFolder() + name;
        const bool sent = WriteScratchFile(local, text) && to.UploadFile(local, "");
        ::unlink(local.c_str());
        if (!sent)
            throw std::runtime_error(cannotWrite + " (" + to.FLastError + ")");
        return;
    }
    // Not part of the run's data: written without counting, and in place
    // of the earlier copy only once it is complete.
    if (!WriteFileAtomically(ChildPath(destination_, name), text))
        throw std::runtime_error(cannotWrite + " (destination: " + std::strerror(errno) + ")");
}

bool BackupRun::SpaceChecked(const KBT& task) const {
    // Plain copies to FTP put nothing here; a disk formatted at the start
    // has all its room.
    return !OnFtp(task) && !(task.FDestination.rb == kRemovableDisk && task.FGeneral.FormatDisk);
}

void BackupRun::RequireSpace(TBO& bo, int64_t bytes) {
    const KBT& task = bo.FBackup.Task();
    if (SpaceChecked(task))
        CheckSpace(*bo.FSpaceRequired, static_cast<int>(task.FDestination.rb), destination_, bytes);
}

bool BackupRun::SpaceFits(TBO& bo, int64_t bytes) const {
    return !SpaceChecked(bo.FBackup.Task()) || bo.FSpaceRequired->Fits(destination_, bytes);
}

void BackupRun::MeasureRoots(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    plans_.clear();
    PlainCopyWalk walk(bo, Scope(task));
    // The set the real pass will fill; a new stacked set starts empty.
    const bool newSet = archive_ || (Stacking(task) && task.FGeneral.bCount >= 1);
    const std::string set = newSet || OnFtp(task)
                                ? std::string()
                                : ChildPath(destination_, task.FGeneral.ArchiveFolderName);
    for (const auto& root : task.FSource.Folders) {
        if (bo.IsStopRequested())
            return;
        root->FTask = &task;
        if (!SourceEndpoint(*root).Connect())
            continue;
        // The real pass carries out the plan. The set is listed beside the
        // sources: what the run writes again, what the set keeps, and, once
        // the copies are in, its record.
        const std::string source = WithoutTrailingSlash(root->FullName());
        const std::string target = set.empty() ? set : StoredPath(set, source);
        FolderMeasure measure;
        std::unique_ptr<PlanFolder> plan = walk.Plan(source, target, measure);
        // Archives, servers and discs take the files as they come.
        if (!archive_ && !OnFtp(task) && !OnDisc(task))
            plans_.push_back({source, target, Scope(task).Rule, std::move(plan)});
        bo.FThread->FTotalSize += measure.Bytes;
        bo.FFilesProcessed += measure.Files;
        RequireSpace(bo, measure.Required);
    }
    if (task.FSource.Registry.Count() > 0)
        ++bo.FFilesProcessed; // the export, made by the real pass
    const FolderMeasure plugins = PluginBackup(bo, Plugins(bo)).Measure();
    bo.FThread->FTotalSize += plugins.Bytes;
    bo.FFilesProcessed += plugins.Files;
    RequireSpace(bo, plugins.Required);
    for (const auto& item : task.FSource.Files) {
        if (bo.IsStopRequested())
            return;
        const std::string target = set.empty() ? set : StoredPath(set, item->FullName());
        struct stat info {};
        if (item->Special > 0 || !Scope(task).Filter.Accepts(item->Name()) ||
            ::stat(item->FullName().c_str(), &info) != 0)
            continue;
        bo.FThread->FTotalSize += info.st_size;
        ++bo.FFilesProcessed;
        const ListedEntry entry{item->Name(), false, info.st_size, info.st_mtim};
        const bool written =
            target.empty() || SpaceFits(bo, info.st_size) || walk.NeedsCopy(entry, target);
        RequireSpace(bo, written ? info.st_size : 0);
    }
}

void BackupRun::BackUpRoots(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    PlainCopyWalk walk(bo, Scope(task));
    TfDestination& to = Destination(task);
    // What the set itself keeps beside the copies of a root stored at its top.
    const std::vector<std::string> kept = {task.FGeneral.Name + ".kbt", "Registry.reg", "Plug"};
    for (const auto& root : task.FSource.Folders) {
        if (bo.IsStopRequested())
            return;
        root->FTask = &task;
        TfSource& from = SourceEndpoint(*root);
        const std::string source = WithoutTrailingSlash(root->FullName());
        if (std::find(unreadable_.begin(), unreadable_.end(), source) != unreadable_.end() ||
            !from.Connect())
            continue; // told as an error already
        if (OnFtp(task)) {
            walk.Upload(to, source, setFolder_);
        } else {
            const std::string target = StoredPath(destination_, source);
            if (ClearLinksBelow(task, destination_, target))
                std::erase_if(plans_, [&](const RootPlan& plan) { return plan.Source == source; });
            to.MakeDir(target);
            PlanFolder& plan = PlanOf(task, walk, source, target);
            // A deletion changes what the plan knows; the set's top holds
            // the program's own files besides.
            const bool known = !task.FGeneral.Complementary && target != destination_;
            walk.KeepInPlan(known);
            walk.Execute(from, to, source, target, plan);
            if (known)
                planned_.Add(target, &plan);
            // The folders above a root as well: a home folder others may
            // not enter stays so in the backup.
            for (std::string above = ParentFolder(source); above != "/";
                 above = ParentFolder(above))
                KeepFolderMode(above, StoredPath(destination_, above));
            if (task.FGeneral.Complementary && !bo.IsStopRequested())
                walk.DeleteVanished(to, source, target,
                                    target == destination_ ? kept : std::vector<std::string>{});
        }
        from.Disconnect();
    }
}

PlanFolder& BackupRun::PlanOf(const KBT& task, PlainCopyWalk& walk, const std::string& source,
                              const std::string& target) {
    const CopyRule rule = Scope(task).Rule;
    // A plan that looked at the set holds for that set alone; one that did
    // not writes every file (a new stacked set).
    for (RootPlan& root : plans_)
        if (root.Source == source && root.Rule == rule &&
            (root.Target == target || (root.Target.empty() && rule == CopyRule::Every)))
            return *root.Plan;
    FolderMeasure measure;
    plans_.push_back({source, target, rule, walk.Plan(source, target, measure)});
    return *plans_.back().Plan;
}

void BackupRun::CopySingleFiles(TBO& bo) {
    const WalkScope scope = Scope(bo.FBackup.Task());
    PlainCopyWalk walk(bo, scope);
    ItemActions actions;
    actions.StoredAt = [&](const TFis& item) { return StoredPath(destination_, item.FullName()); };
    actions.CopyOut = [&](TFis& item) {
        if (item.Special > 0) {
            // Mail-client data: its package goes in the item's place.
            const std::string package = CollectSpecialItem(bo, item);
            const ItemCopy copy = CopySingleFile(bo, walk, item, package);
            CleanupSpecial(item, package);
            return copy;
        }
        if (!scope.Filter.Accepts(item.Name()))
            return ItemCopy::Excluded;
        return CopySingleFile(bo, walk, item, item.FullName());
    };
    MergeItems(bo, actions);
}

ItemCopy BackupRun::CopySingleFile(TBO& bo, PlainCopyWalk& walk, TFis& item,
                                   const std::string& source) {
    KBT& task = bo.FBackup.Task();
    TfDestination& to = Destination(task);
    const std::string target = StoredPath(destination_, source);
    planned_.Forget(ParentFolder(target)); // a folder root's plan does not know it
    bo.SetStatus(Msg("_ProcessingFile") + source);
    bo.Refresh();
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) {
        struct stat copy {};
        if (task.FGeneral.Complementary && ::stat(target.c_str(), &copy) == 0 &&
            S_ISREG(copy.st_mode)) {
            bo.FThread->FDeletedSize += copy.st_size;
            ++bo.FThread->FDeletedCount;
            to.DeleteFile(target);
        } else {
            task.Log().AddEntry(4, kLogWarning, Msg("_NotCreatedDestFile") + target);
        }
        return ItemCopy::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        task.Log().AddEntry(4, kLogWarning, SkippedText(source, SpecialKindText(info.st_mode)));
        return ItemCopy::Excluded;
    }
    if (!walk.NeedsCopy({item.Name(), false, info.st_size, info.st_mtim}, target))
        return ItemCopy::Unchanged;
    item.FTask = &task;
    to.MakeDir(target.substr(0, target.rfind('/')));
    if (!walk.CopyFile(SourceEndpoint(item), to, source, target))
        return ItemCopy::Failed;
    task.Log().AddEntry(4, kLogStatus, Msg("_CreatedDestFile") + target);
    return ItemCopy::Written;
}

void BackupRun::UploadSingleFiles(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    TfDestination& to = Destination(task);
    for (const auto& item : task.FSource.Files) {
        if (bo.IsStopRequested())
            return;
        if (item->Special <= 0 && !Scope(task).Filter.Accepts(item->Name()))
            continue;
        const std::string source =
            item->Special > 0 ? CollectSpecialItem(bo, *item) : item->FullName();
        bo.SetStatus(Msg("_UploadingFile") + source);
        if (UploadableName(task, source) && !to.UploadFile(source, setFolder_) &&
            !to.CountUnsent()) {
            // A file that is there and did not arrive is lost protection.
            const bool there = IsRegularFile(source);
            task.Log().AddEntry(there ? 2 : 4, there ? kLogError : kLogWarning,
                                Msg("_NotCreatedDestFile") + source +
                                    (there ? " (" + to.FLastError + ")" : ""));
        }
        if (item->Special > 0)
            CleanupSpecial(*item, source);
        bo.Refresh();
    }
}

void BackupRun::RestoreItemCollision(TBO& bo) {
    if (!bo.FSavedItemCollision.empty())
        bo.FBackup.Task().FGeneral.ItemCollision = bo.FSavedItemCollision;
    bo.FSavedItemCollision.clear();
}

void BackupRun::Closing(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    destination_ = bo.FOriginalDestDir;
    if (archive_) {
        // Archives are stacked from the first run on; a run stopped before
        // its build made no set.
        if (Stacking(task) && !bo.IsStopRequested()) {
            newStack_ = NewStack(bo);
            task.FDestination.Stacks.push_back(newStack_);
        }
        if (!archive_->Close(Destination(task), destination_, newStack_, disc_.get()))
            DropNewStack(task); // the list names only sets that are there
    }
    RecordPlainSet(bo);
    if (!workSet_.empty())
        CompleteWorkSet(bo);
    else if (!remoteSet_.empty())
        CompleteRemoteSet(bo);
    Purge(bo);
    WarnUnprotected(bo);
    if (archive_)
        archive_->Finish();
    archive_.reset();
    RestoreItemCollision(bo);
    ++task.FGeneral.bCount;
    disc_.reset();
    // New copies are on the medium before the run reports them.
    if (!OnFtp(task) && !OnDisc(task))
        FlushFileSystem(destination_);
    Destination(task).Disconnect();
    ftpPassword_.Forget(bo);
    // The server holds the sources as they are now only after a whole run.
    task.SaveRunState(OnFtp(task) && !bo.IsStopRequested() && !bo.HasErrors());
}

void BackupRun::CompleteNewSet(TBO& bo, const std::string& name,
                               const std::function<std::string()>& rename,
                               const std::function<void()>& drop) {
    KBT& task = bo.FBackup.Task();
    // A stopped run made no set, one with errors no whole one; a complete
    // set takes its name, and the task file names it at once.
    const bool stopped = bo.IsStopRequested(), incomplete = bo.HasErrors();
    if (!stopped && !incomplete) {
        const std::string failure = rename();
        if (failure.empty()) {
            task.SaveRunState();
            return;
        }
        task.Log().AddEntry(2, kLogError, "Cannot name the new set " + name + " (" + failure + ")");
    } else if (!stopped) {
        task.Log().AddEntry(2, kLogError, IncompleteSetText());
    }
    drop();
}

void BackupRun::CompleteWorkSet(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    const std::string set =
        ChildPath(bo.FOriginalDestDir, SetFolderName(task.FGeneral.ArchiveFolderName, newStack_));
    CompleteNewSet(
        bo, set,
        [&] {
            // The copies are on the medium before the set takes its name.
            if (!FlushFileSystem(workSet_))
                return std::string("the copies could not be written to the medium");
            return ::rename(workSet_.c_str(), set.c_str()) == 0 ? std::string()
                                                                : std::strerror(errno);
        },
        [&] {
            RemoveTree(workSet_);
            DropNewStack(task);
        });
    workSet_.clear();
}

void BackupRun::CompleteRemoteSet(TBO& bo) {
    TfDestination& to = Destination(bo.FBackup.Task());
    CompleteNewSet(
        bo, remoteSet_,
        [&] { return to.RenameInBase(setFolder_, remoteSet_) ? std::string() : to.FLastError; },
        [&] { DropRemoteSet(bo); });
    remoteSet_.clear();
}

void BackupRun::DropRemoteSet(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (newStack_.empty())
        return;
    // A server that is gone keeps the folder; the list names it no more.
    TfDestination& to = Destination(task);
    if (to.FFtp) {
        const FtpClient::Grace grace(*to.FFtp);
        to.RemoveBaseFolder(setFolder_);
    } else {
        task.Log().AddEntry(2, kLogWarning, "Could not remove the unfinished set " + setFolder_);
    }
    DropNewStack(task);
    newStack_.clear();
}

void BackupRun::Abandon(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    const bool plainSet = !archive_ && !OnFtp(task) && !OnDisc(task);
    if (!remoteSet_.empty())
        DropRemoteSet(bo);
    remoteSet_.clear();
    uploaded_.clear();
    disc_.reset();
    RestoreItemCollision(bo);
    if (archive_)
        archive_->Finish();
    archive_.reset();
    // A failed run leaves no half set behind, and the list names none.
    if (!newStack_.empty() && plainSet && (!IsDirectory(workSet_) || RemoveTree(workSet_)))
        DropNewStack(task);
    newStack_.clear();
    workSet_.clear();
    if (task.FDestination.Folder.FDestination) {
        task.FDestination.Folder.FDestination->RecordUploads({}, nullptr);
        task.FDestination.Folder.FDestination->Disconnect();
    }
    ftpPassword_.Forget(bo);
    // A stopped or failed run ran all the same: its time is the task's.
    task.SaveRunState();
}

} // namespace kelvo
