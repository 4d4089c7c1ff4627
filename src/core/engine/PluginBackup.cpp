/*
 * Backs up the data of the task's chosen application plug-ins to one of three places set by the
 * PluginTarget: plain copies below the set folder through a PlainCopyWalk, members queued on the
 * run's archive, or uploads below the remote set folder. Measure goes through the same plug-ins
 * and items as BackUp but only sums files and bytes. BackUp starts each plug-in with BeginPlugin,
 * then stores either its data files or each of its items, choosing StoreFile, StoreFolder or
 * StoreRegistry by item kind. Registry exports are written as files under Root during the run and
 * listed in registryFiles_. Only DeliverRegistryFiles, called after the last plug-in, counts them
 * and hands them on.
 */
#include "engine/PluginBackup.h"

#include "engine/ArchiveBackup.h"
#include "engine/Backup.h"
#include "engine/ChosenPlugins.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/fDestination.h"
#include "files/fSource.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "platform/RegistryStore.h"
#include "sources/Reg.h"
#include "task/KBTPlugin.h"

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

// Copies go where the target's endpoint reaches (a disc's data is made in a
// local working folder first).
WalkScope PluginScope(const KBT& task, const PluginTarget& target) {
    WalkScope scope; // plug-in data is taken whole: no masks
    // Copies are written again only where they differ when colliding items are versioned or the
    // run is complementary; otherwise every accepted file is rewritten.
    const bool changedOnly =
        task.FGeneral.ItemCollision == "version" || task.FGeneral.Complementary;
    scope.Rule = changedOnly ? CopyRule::Changed : CopyRule::Every;
    // The target's own destination decides the type when one is set; without one, the task's
    // destination setting is used.
    scope.DestinationType =
        target.Destination ? target.Destination->FKind : static_cast<int>(task.FDestination.rb);
    return scope;
}

} // namespace

// For FolderName "Mail", ident "id1" and Sub "Store" this gives "Plug/Mail/id1/Store"; with an
// empty ident and Sub it is just "Plug/Mail".
std::string PlugFolder(const TTRes& item, const std::string& ident) {
    std::string folder = "Plug/" + item.FolderName;
    if (!ident.empty())
        folder += "/" + ident;
    if (!item.Sub.empty())
        folder += "/" + item.Sub;
    return folder;
}

// walk_ reads target_, which is declared before it and so already holds the moved target when
// walk_ is built.
PluginBackup::PluginBackup(TBO& bo, PluginTarget target)
    : bo_(bo), target_(std::move(target)), walk_(bo, PluginScope(bo.FBackup.Task(), target_)),
      tokens_(PluginTokens::Current()) {}

// Only a staged target's Root is a working folder; for plain copies Root is the set folder and
// must stay.
PluginBackup::~PluginBackup() {
    if (Staged() && IsDirectory(target_.Root))
        RemoveTree(target_.Root);
}

std::string PluginBackup::InRoot(const std::string& relative) const {
    return ChildPath(target_.Root, relative);
}

FolderMeasure PluginBackup::Measure() {
    FolderMeasure measure;
    // made_ is cleared before and after, so registry folders are counted once in this pass and
    // BackUp later starts with no export files marked as begun.
    made_.clear();
    for (const ChosenPlugin& chosen :
         ChosenPlugins(bo_.FBackup.Task(), bo_.FBackup.Environment())) {
        TKelvoPlugin& plugin = *chosen.Plugin;
        TakeChoice(plugin, *chosen.Choice);
        for (const std::string& entry : plugin.FMailFiles) {
            const std::string path = DataFilePath(entry);
            if (IsRegularFile(path)) {
                ++measure.Files;
                measure.Bytes += FileSize(path);
            }
        }
        // A plug-in with data files is measured by those files alone; its items are only visited
        // when it has none.
        if (plugin.FMailFiles.empty())
            ForEachItem(bo_, plugin,
                        [&](TTRes& item, const std::string&) { MeasureItem(item, measure); });
    }
    made_.clear();
    // No overhead is added: writing plug-in data is taken to need exactly its bytes.
    measure.Required = measure.Bytes;
    return measure;
}

void PluginBackup::MeasureItem(TTRes& item, FolderMeasure& measure) {
    const std::string& path = item.ExpandedPath(tokens_);
    // A registry export counts as one file per export folder and adds no bytes, since its size is
    // only known once written.
    if (item.Kind == kPluginRegistry) {
        // Items of one folder share their export.
        if (made_.insert(PlugFolder(item, item.CurrentIdent)).second)
            ++measure.Files;
    } else if (item.Kind == kPluginFolder && IsDirectory(path)) {
        // The empty target measures the folder as for a new set, where every file is written.
        const FolderMeasure below = walk_.Measure(path, {});
        measure.Files += below.Files;
        measure.Bytes += below.Bytes;
    } else if (item.Kind == kPluginFile && IsRegularFile(path)) {
        ++measure.Files;
        measure.Bytes += FileSize(path);
    }
}

void PluginBackup::BackUp() {
    for (const ChosenPlugin& chosen :
         ChosenPlugins(bo_.FBackup.Task(), bo_.FBackup.Environment())) {
        // The stop check comes before each plug-in, yet the exports already made are still
        // delivered below.
        if (bo_.IsStopRequested())
            break;
        BackUpPlugin(*chosen.Plugin, *chosen.Choice);
    }
    DeliverRegistryFiles();
}

void PluginBackup::BackUpPlugin(TKelvoPlugin& plugin, const TKBTPlugin& choice) {
    BeginPlugin(bo_, plugin, choice);
    // For plain copies, a Registry.reg left in the first item's folder is removed so this run's
    // exports start anew; a file this run has already begun (in made_) is kept.
    if (!Staged() && !plugin.Items.empty()) {
        const std::string old =
            ChildPath(InRoot(PlugFolder(plugin.Items.front(), "")), "Registry.reg");
        if (!made_.count(old))
            ::unlink(old.c_str());
    }
    if (!plugin.FMailFiles.empty()) {
        BackUpMailFiles(plugin);
        return;
    }
    ForEachItem(bo_, plugin,
                [&](TTRes& item, const std::string& ident) { BackUpItem(item, ident); });
}

void PluginBackup::BackUpMailFiles(TKelvoPlugin& plugin) {
    if (plugin.Items.empty())
        return;
    // Every data file goes into the first item's folder, without any identity or sub-folder.
    const std::string folder = PlugFolder(plugin.Items.front(), "");
    for (const std::string& entry : plugin.FMailFiles) {
        const std::string path = DataFilePath(entry);
        // A data file that is gone is passed over.
        if (IsRegularFile(path))
            StoreFile(path, folder);
    }
}

void PluginBackup::BackUpItem(TTRes& item, const std::string& ident) {
    const std::string path = item.ExpandedPath(tokens_);
    const std::string folder = PlugFolder(item, ident);
    if (item.Kind == kPluginFile)
        StoreFile(path, folder);
    else if (item.Kind == kPluginFolder)
        StoreFolder(path, folder);
    else
        StoreRegistry(path, folder);
}

void PluginBackup::StoreFile(const std::string& source, const std::string& folder) {
    const std::string name = NameOfPath(source);
    const bool exists = IsRegularFile(source);
    // For archives and uploads a missing source is simply passed over.
    if (target_.Archive) {
        if (exists)
            target_.Archive->QueueAs(source, folder + "/" + name);
        return;
    }
    if (target_.Ftp) {
        if (exists)
            Upload(source, folder);
        return;
    }
    const std::string target = ChildPath(InRoot(folder), name);
    TfDestination& to = *target_.Destination;
    struct stat original {
    }, copy{};
    if (!exists) {
        // For plain copies of a complementary run, a missing source removes its old copy; the stat
        // checks it is a regular file and gives the size counted as deleted.
        if (bo_.FBackup.Task().FGeneral.Complementary && ::stat(target.c_str(), &copy) == 0 &&
            S_ISREG(copy.st_mode) && to.DeleteFile(target)) {
            bo_.FThread->FDeletedSize += copy.st_size;
            ++bo_.FThread->FDeletedCount;
        }
        return;
    }
    ::stat(source.c_str(), &original);
    // The walk's rule decides from a listing entry built out of the source's size and modification
    // time.
    if (!walk_.NeedsCopy({name, false, original.st_size, original.st_mtim}, target))
        return;
    // The folder is made only once a copy will really be written.
    to.MakeDir(InRoot(folder));
    TfSource local;
    local.SetKind(kLocalFolder);
    walk_.CopyFile(local, to, source, target);
}

void PluginBackup::StoreFolder(const std::string& source, const std::string& folder) {
    if (!IsDirectory(source))
        return;
    // Dropping the trailing slash keeps the name and the prefix length right. Example: top
    // "/src/data" and stored "Plug/App/data"; a file "a" found in "/src/data/sub" gives below
    // "/sub", the member "Plug/App/data/sub/a" or the upload folder "Plug/App/data/sub".
    const std::string top = WithoutTrailingSlash(source);
    const std::string stored = folder + "/" + NameOfPath(top);
    if (Staged()) {
        walk_.Visit(top, "_ProcessingFile", [&](const std::string& at, const std::string& name) {
            const std::string below = at.size() > top.size() ? at.substr(top.size()) : "";
            if (target_.Archive)
                target_.Archive->QueueAs(ChildPath(at, name), stored + below + "/" + name);
            else
                Upload(ChildPath(at, name), stored + below);
        });
        return;
    }
    TfDestination& to = *target_.Destination;
    TfSource local;
    local.SetKind(kLocalFolder);
    const std::string target = InRoot(stored);
    to.MakeDir(target);
    walk_.Copy(local, to, top, target);
    // Copies whose source has vanished are deleted only in complementary runs, and not once a stop
    // was asked for.
    if (bo_.FBackup.Task().FGeneral.Complementary && !bo_.IsStopRequested())
        walk_.DeleteVanished(to, top, target);
}

void PluginBackup::StoreRegistry(const std::string& key, const std::string& folder) {
    const std::string file = ChildPath(InRoot(folder), "Registry.reg");
    // Items of one folder share the file: the first export of this run
    // starts it anew, the others append.
    const bool first = made_.insert(file).second;
    // Any failure here, including one thrown by the export itself, becomes one error naming the
    // export file, which ends the item's backup.
    try {
        if (!MakeFolders(InRoot(folder)))
            throw std::runtime_error("no folder");
        std::ofstream out(file, std::ios::binary | (first ? std::ios::trunc : std::ios::app));
        if (!out)
            throw std::runtime_error("cannot open");
        // The callback lets a long export abort as soon as a stop is requested.
        WriteRegistryExport(out, TheRegistry(), key,
                            [&](bool& abort) { abort = bo_.IsStopRequested(); });
        if (!out.flush())
            throw std::runtime_error("cannot write");
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot export registry to:" + file);
    }
    // Each export file is listed once, on its first write, so it is delivered and counted once.
    if (first)
        registryFiles_.push_back(folder);
}

void PluginBackup::DeliverRegistryFiles() {
    for (const std::string& folder : registryFiles_) {
        const std::string file = ChildPath(InRoot(folder), "Registry.reg");
        // An export's size is only added to the total here, after all items of its folder have
        // been appended.
        const int64_t size = FileSize(file);
        bo_.FThread->FTotalSize += size;
        if (target_.Archive) {
            target_.Archive->QueueMade(file, folder + "/Registry.reg");
        } else if (target_.Ftp) {
            Upload(file, folder);
        } else {
            // For plain copies the file is already in the set folder, so it is only counted as
            // transferred.
            ++bo_.FFilesTransferred;
            bo_.FThread->FTransferred += size;
        }
    }
    // Clearing the list makes a second call do nothing.
    registryFiles_.clear();
}

void PluginBackup::Upload(const std::string& file, const std::string& folder) {
    // A failed upload is only a warning; the run goes on with the next file.
    if (!target_.Destination->UploadToBase(file, target_.RemoteSet + "/" + folder))
        bo_.FBackup.Task().Log().AddEntry(4, kLogWarning, Msg("_NotCreatedDestFile") + file);
}

} // namespace kelvo
