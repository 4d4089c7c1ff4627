#include "task/KBT.h"

#include "log/MessageTable.h"
#include "platform/Environment.h"
#include "task/FtpSnapshot.h"
#include "task/TaskCheck.h"
#include "task/TaskFile.h"
#include "task/TaskName.h"

#include <sys/stat.h>

namespace kelvo {

KBT::KBT(std::string tasksFolder, std::string name, LogLimit logLimit, const Clock& clock,
         bool noteLoad)
    : FFolder(WithTrailingSlash(std::move(tasksFolder))), clock_(clock) {
    // The template is loaded to start new tasks: no task of its own, no log.
    noteLoad = noteLoad && name != "default";
    FGeneral.Name = std::move(name);
    FGeneral.folder = FFolder;
    FLog =
        std::make_unique<TDebug>(FGeneral.Name, FFolder + FGeneral.Name + ".log", logLimit, clock_);
    Load();
    try {
        if (noteLoad)
            FLog->AddEntry(1, kLogInfo, Msg("_LoadBackup"));
    } catch (const std::exception&) {
        // A log that cannot be written does not stop a task from loading.
    }
}

void KBT::Load() {
    const std::string requested = FGeneral.Name;
    FFtpSnapshot = TaskFile::Read(FileName(), *this);
    stamp_ = Stamp();
    // The stored name names the task file from now on: it must stay in the folder.
    try {
        ValidateTaskName(FGeneral.Name);
    } catch (const std::exception&) {
        FGeneral.Name = requested;
    }
}

bool KBT::Save(bool forceScheduler, bool snapshotSources) {
    TXMLNodePtr snapshot;
    TXMLParser parser =
        TaskFile::Build(*this, forceScheduler, clock_.Now(), snapshot, snapshotSources);
    if (!parser.SaveToFile())
        return false;
    stamp_ = Stamp();
    if (snapshot)
        FFtpSnapshot = snapshot;
    return true;
}

bool KBT::SaveRunState(bool snapshotSources) {
    if (!ChangedOnDisk())
        return Save(false, snapshotSources);
    // A file damaged since (by hand) is the user's to mend: loaded, it would
    // be defaults, and saved, the user's settings would be gone.
    if (!TaskFileDamage(*this).empty())
        return false;
    KBT onDisk(FFolder, FGeneral.Name, {}, clock_, false);
    TmGeneral& general = onDisk.FGeneral;
    general.bCount = FGeneral.bCount;
    general.rCount = FGeneral.rCount;
    general.LastRunTime = FGeneral.LastRunTime;
    general.NextRunTime = FGeneral.NextRunTime;
    onDisk.FDestination.Stacks = FDestination.Stacks;
    // The server's listing of the sources the run sent is not one of the
    // sources the file names now: the one there stays, and the next run
    // sends what it cannot be sure of.
    return onDisk.Save(false, false);
}

std::string KBT::Stamp() const {
    struct stat info {};
    if (::stat(FileName().c_str(), &info) != 0)
        return {};
    // Files are replaced whole when saved: a new one has a new inode.
    return std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

bool KBT::ChangedOnDisk() const {
    const std::string now = Stamp();
    return !now.empty() && now != stamp_;
}

const TXMLNode* KBT::FindSnapshotFolder(const std::string& path) const {
    return FtpSnapshot::FindFolder(FFtpSnapshot.get(), path);
}

void KBT::ListSnapshotFolder(const std::string& path, std::vector<TFTPNodeObject>& entries) const {
    FtpSnapshot::ListFolder(FFtpSnapshot.get(), path, entries);
}

int64_t KBT::SnapshotSize(const std::string& path,
                          const std::function<bool(const std::string& name)>& passes) const {
    return FtpSnapshot::SizeBelow(FFtpSnapshot.get(), path, passes);
}

} // namespace kelvo
