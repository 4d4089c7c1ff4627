/*
 * Drives a disc writer through one CD/DVD run for a TBO. PrepareWriter picks the device and works
 * out the disc folder. Then EraseIfRequested and one of BurnList, BurnVolumes or BurnArchive build
 * an image, write it and wait, and ReleaseWriter ends the run. Each burn loads the image named
 * after the task, drops the oldest stacked sets when the task keeps a count, adds files and hands
 * off to Write, which starts the writer and polls it through WaitDone. All of these share
 * selected_: Selected takes the device only when it is not held, and a finished write or erase
 * releases it so the next disc is taken afresh.
 */
#include "engine/DiscBurn.h"

#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "files/FolderListing.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "log/SizeText.h"
#include "platform/DiscWriter.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"

#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace kelvo {

namespace {

// The poll interval of WaitDone, which is also how often progress and the stop request are
// checked.
constexpr auto kPoll = std::chrono::milliseconds(100);
constexpr const char* kNoDisc =
    "There is no disc in drive or not enough free space on this CD/DVD!\r\n"
    "Please insert a media with enough free space, and press \"Retry\" ...";
constexpr const char* kNextDisc = "Please insert your next CD/DVD!";

// Where the writer's disc is mounted; empty when it is not.
std::string WriterMountPoint(const std::string& device) {
    // The device name is matched against each mounted drive, and the first match's mount point is
    // used.
    for (const DriveInfo& drive : MountedDrives())
        if (drive.Device == device)
            return drive.MountPoint;
    return {};
}

std::string Joined(const std::string& folder, const std::string& name) {
    // An empty folder means the disc root, so no leading slash is added.
    return folder.empty() ? name : folder + "/" + name;
}

// Counts files for the transferred total. A regular file is 1 and any other non-folder path is 0.
// A folder is the sum over its listing, where each non-folder entry counts 1 whatever its kind,
// and a folder that cannot be listed adds nothing.
int64_t FilesBelow(const std::string& path) {
    if (!IsDirectory(path))
        return IsRegularFile(path) ? 1 : 0;
    int64_t count = 0;
    std::vector<ListedEntry> entries;
    if (ListFolder(path, entries))
        for (const ListedEntry& entry : entries)
            count += entry.Folder ? FilesBelow(ChildPath(path, entry.Name)) : 1;
    return count;
}

} // namespace

std::string DiscFolderOf(const std::string& destination, const std::string& mountPoint) {
    std::string path = WithoutTrailingSlash(destination);
    const std::string mount = WithoutTrailingSlash(mountPoint);
    // A mount at "/" would hold every path, so it takes the two-level drop instead. Example:
    // "/media/cdrom/Backups" with mount "/media/cdrom" loses 12 characters and becomes "/Backups".
    // With no mount, the loop cuts "/media" and then "/cdrom" to reach the same "/Backups". The
    // leading slash is then stripped, giving "Backups".
    if (!mount.empty() && mount != "/" && AtOrBelow(path, mount))
        path.erase(0, mount.size());
    else
        for (int level = 0; level < 2 && !path.empty(); ++level) {
            const size_t next = path.find('/', 1);
            path = next == std::string::npos ? std::string() : path.substr(next);
        }
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    return path;
}

std::string WriterDevice() {
    // A writer is made only for this question and is destroyed on return.
    const auto writer = MakeDiscWriter();
    const std::string device = ChosenDiscDevice(*writer);
    return device.empty() ? "none" : device;
}

// A null writer argument falls back to the system's writer.
DiscBurn::DiscBurn(TBO& bo, std::unique_ptr<DiscWriter> writer)
    : bo_(bo), writer_(writer ? std::move(writer) : MakeDiscWriter()) {}

DiscBurn::~DiscBurn() {
    ReleaseWriter();
}

KBT& DiscBurn::Task() const {
    return bo_.FBackup.Task();
}

bool DiscBurn::PrepareWriter() {
    // Without the writing layer there is nothing to select, so the message is shown and no device
    // is taken.
    if (!writer_->LayerReady()) {
        bo_.ShowMessage(Msg("_ErrInitASPI"));
        return false;
    }
    device_ = ChosenDiscDevice(*writer_);
    // Device and destination stay for the run: the folder is worked out once.
    discFolder_ = DiscFolderOf(Task().FDestination.Folder.FullName(), WriterMountPoint(device_));
    // Returns false when no device is chosen or it cannot be taken; discFolder_ is set even then.
    return !device_.empty() && Selected();
}

bool DiscBurn::Selected() {
    // The device is taken once and kept. A failed Select is tried again at the next call, which
    // WaitForDisc relies on while the user changes discs.
    if (!selected_)
        selected_ = writer_->Select(device_);
    return selected_;
}

void DiscBurn::ReleaseWriter() {
    // selected_ is cleared either way, so the next Selected takes the device again.
    if (selected_)
        writer_->Release(false);
    selected_ = false;
}

void DiscBurn::WaitDone() {
    bool finalizing = false;
    while (writer_->Busy()) {
        // Abort is asked on every poll while the stop request stands and the writer is still busy.
        if (bo_.IsStopRequested())
            writer_->Abort();
        // The finalizing status and its log entry are given once per wait.
        if (!finalizing && writer_->Finalizing()) {
            finalizing = true;
            bo_.SetStatus(Msg("_FinalizingMedia"));
            Task().Log().AddEntry(2, kLogStatus, Msg("_FinalizingMedia"));
        }
        std::this_thread::sleep_for(kPoll);
        // The thread's transferred count follows the writer, so the progress shown moves while the
        // disc is written.
        if (bo_.FThread)
            bo_.FThread->FTransferred = writer_->BytesWritten();
        bo_.Refresh();
    }
}

void DiscBurn::EraseIfRequested() {
    KBT& task = Task();
    // Erasing happens only when the task asks for it and the device can be taken.
    if (!task.FGeneral.EraseCD || !Selected())
        return;
    if (!writer_->Erasable()) {
        task.Log().AddEntry(2, kLogWarning, Msg("_DiskNotErasable"));
        bo_.SetStatus(Msg("_DiskCannotBeEerased"));
        return;
    }
    bo_.SetStatus(Msg("_ErasingMedia"));
    task.Log().AddEntry(2, kLogStatus, Msg("_ErasingMedia"));
    writer_->StartErase(task.FGeneral.QuickErase);
    WaitDone();
    // A failed erase is counted as an error, and the writer stays selected.
    if (const std::string error = writer_->Error(); !error.empty()) {
        bo_.SetStatus(Msg("_ErasingMediaErr") + error);
        task.Log().AddEntry(2, kLogError, error);
        ++bo_.FErrorCount;
        return;
    }
    task.Log().AddEntry(2, kLogStatus, Msg("_ErasingMediaSuccess"));
    bo_.SetStatus(Msg("_ErasingMediaSuccess"));
    ReleaseWriter(); // taken again, the disc is seen blank
}

bool DiscBurn::Load() {
    // The image is named "Backup_" plus the task's name, and loading needs the device taken first.
    return Selected() && writer_->LoadImage("Backup_" + Task().FGeneral.Name);
}

void DiscBurn::RotateStack(const std::string& extension) {
    KBT& task = Task();
    const std::vector<std::string>& stacks = task.FDestination.Stacks;
    rotated_ = 0;
    // Rotation applies only to the "stack" collision mode with a purge count of at least one, so
    // keep below is never zero.
    if (task.FGeneral.SetCollision != "stack" || task.FGeneral.purge < 1)
        return;
    // The set this session writes is one of the N kept: the oldest stacked
    // ones leave the image while N or more remain. The list loses them only
    // once the session is written.
    const size_t keep = static_cast<size_t>(task.FGeneral.purge);
    // Example: purge 3 with four stacked sets removes stacks[0] and stacks[1], leaving two on the
    // disc besides the new one. A failed Remove stops the rotation, and rotated_ keeps the count
    // removed so far for Write.
    while (stacks.size() - rotated_ >= keep) {
        const std::string oldest =
            SetFolderName(task.FGeneral.ArchiveFolderName, stacks[rotated_]) + extension;
        if (!writer_->Remove(Joined(discFolder_, oldest)))
            return;
        ++rotated_;
    }
}

void DiscBurn::BurnList(const std::vector<std::string>& paths, bool includeTaskFile, bool archives,
                        const std::vector<std::string>& made) {
    KBT& task = Task();
    // Reset for each burn: AddPlainCopies adds to it and Write reports it.
    plainFiles_ = 0;
    try {
        // Any failure from here on, Write's included, ends in the catch below.
        if (!Load())
            throw std::runtime_error(writer_->Error());
        RotateStack("");
        writer_->MakeFolders(discFolder_);
        // The task file is added before the empty check, but an empty list still ends without
        // writing.
        if (includeTaskFile)
            writer_->AddFile(discFolder_, bo_.FTaskFileName);
        if (paths.empty() && made.empty()) {
            task.Log().AddEntry(2, kLogWarning, Msg("_AtLeastOneFileShouldBeSelected"));
            bo_.SetStatus(Msg("_AtLeastOneFileShouldBeSelected"));
            return;
        }
        if (archives)
            for (const std::string& path : paths)
                writer_->AddFile(discFolder_, path);
        else
            AddPlainCopies(paths, made);
        task.Log().AddEntry(2, kLogStatus, Msg("_AddFilesToMediaDone"));
        // Archives count one file per path; plain copies count the files found below each path.
        Write(archives ? static_cast<int64_t>(paths.size()) : plainFiles_);
    } catch (const std::exception&) {
        task.Log().AddEntry(2, kLogError, Msg("_CDBurnErr"));
        ++bo_.FErrorCount;
        throw std::runtime_error(Msg("_CDBurnErr"));
    }
}

void DiscBurn::AddPlainCopies(const std::vector<std::string>& paths,
                              const std::vector<std::string>& made) {
    const std::string set = Joined(discFolder_, Task().FGeneral.ArchiveFolderName);
    writer_->MakeFolders(set);
    for (const std::string& path : paths) {
        // The layout of a set folder: each item below its whole path.
        const std::string stored = StoredPath(set, WithoutTrailingSlash(path));
        if (IsDirectory(path)) {
            // The set holds the tree as it is now; earlier sessions keep
            // what it was.
            writer_->Remove(stored);
            writer_->MakeFolders(stored);
            writer_->AddTree(stored, path);
        } else if (IsRegularFile(path)) {
            writer_->MakeFolders(ParentFolder(stored));
            writer_->AddFile(ParentFolder(stored), path);
        }
        // Added for every path, so a path that is neither a folder nor a file adds zero.
        plainFiles_ += FilesBelow(path);
    }
    for (const std::string& file : made) {
        // A made file goes straight into the set folder. A made folder replaces the one of its
        // name there, as the folder roots above do.
        if (!IsDirectory(file)) {
            writer_->AddFile(set, file);
            continue;
        }
        const std::string folder = Joined(set, NameOfPath(file));
        writer_->Remove(folder);
        writer_->MakeFolders(folder);
        writer_->AddTree(folder, file);
    }
}

void DiscBurn::Write(int64_t files) {
    KBT& task = Task();
    // An empty image is not written. It gives only a warning, no error, and the writer stays
    // taken.
    if (writer_->CountEntries() == 0) {
        task.Log().AddEntry(2, kLogWarning, Msg("_NothingToBurn"));
        return;
    }
    bo_.SetStatus(Msg("_PreparingMedia"));
    bo_.SetStatus(Msg("_Preparing"));
    // A writer that will not start raises, so the calling burn logs and counts it.
    if (!writer_->StartWrite())
        throw std::runtime_error(writer_->Error());
    const int64_t total = writer_->BytesToWrite();
    task.Log().AddEntry(2, kLogStatus, Msg("_StartWriting") + SizeText(total));
    task.Log().AddEntry(2, kLogStatus,
                        Msg("_StartBurnCD") + writer_->DeviceName() +
                            " with speed: " + std::to_string(writer_->WriteSpeed()) + " kB/s");
    bo_.SetStatus(Msg("_BurningMediaOn") + writer_->DeviceName());
    bo_.SetStatus(Msg("_BurningCD"));
    // The total lets the thread show the share written during WaitDone.
    if (bo_.FThread)
        bo_.FThread->FTotalSize = total;
    WaitDone();
    // After a failed write the stack list keeps its entries; RotateStack resets rotated_ at the
    // next burn.
    if (const std::string error = writer_->Error(); !error.empty()) {
        bo_.SetStatus(Msg("_CDBurnErr") + " - " + error);
        task.Log().AddEntry(2, kLogError, error);
        ++bo_.FErrorCount;
        return;
    }
    bo_.FFilesTransferred += files;
    std::vector<std::string>& stacks = task.FDestination.Stacks;
    // The rotated sets leave the list only now, once the session holding their removal has been
    // written.
    stacks.erase(stacks.begin(), stacks.begin() + static_cast<long>(rotated_));
    rotated_ = 0;
    if (bo_.FThread)
        bo_.FThread->FTransferred = total;
    bo_.SetStatus(Msg("_CDBurnSuccess"));
    task.Log().AddEntry(2, kLogStatus, Msg("_CDBurnSuccess"));
    // A disc that went well leaves the drive.
    writer_->Release(true);
    // The released writer is taken again by the next Selected, for the next disc.
    selected_ = false;
}

bool DiscBurn::WaitForDisc(const std::string& volume) {
    const int64_t size = FileSize(volume);
    // Loops until the device can be taken and the disc has more free bytes than the volume's size.
    // A volume exactly as large as the free space still asks for another disc.
    while (!Selected() || size >= writer_->FreeBytes()) {
        // The writer is released before asking, so the user can change the disc.
        ReleaseWriter();
        RunHost* host = bo_.Host();
        // If there is no host to ask, or the user refuses, the run stops with status "stop".
        if (!host || !host->AskForDisc(bo_.FBackup, kNoDisc)) {
            bo_.SetStatus("stop");
            return false;
        }
        // A disc just inserted is erased if the task asks for it, then checked again.
        EraseIfRequested();
    }
    return true;
}

bool DiscBurn::BurnVolumes(const std::vector<std::string>& volumes, bool includeTaskFile) {
    for (size_t i = 0; i < volumes.size(); ++i) {
        // Each volume's disc is first erased if asked, then waited for until it has room.
        EraseIfRequested();
        if (!WaitForDisc(volumes[i]))
            return false;
        // BurnList raises on a failed burn, which leaves this loop and keeps the volume files.
        BurnList({volumes[i]}, includeTaskFile, true);
        // The next disc is asked for only between volumes, never after the last.
        if (i + 1 < volumes.size() && bo_.Host())
            bo_.Host()->NextDisc(bo_.FBackup, kNextDisc);
    }
    // The volume files are deleted only once every one has been burned; unlink failures are
    // ignored.
    for (const std::string& volume : volumes)
        ::unlink(volume.c_str());
    return true;
}

void DiscBurn::BurnArchive(const std::string& archiveFile, const std::string& discName) {
    KBT& task = Task();
    try {
        if (!Load())
            throw std::runtime_error(writer_->Error());
        // A file of the same name from an earlier session is removed so the new one takes its
        // place.
        writer_->Remove(Joined(discFolder_, discName));
        // The extension is taken from the last '.' of discName, so only stacked archives of that
        // kind are rotated.
        RotateStack(discName.substr(discName.rfind('.')));
        writer_->MakeFolders(discFolder_);
        // The archive is renamed within its own folder; a failed rename raises with the archive's
        // path.
        const std::string named = ChildPath(ParentFolder(archiveFile), discName);
        // The disc takes the file's own name: give it the one it goes under.
        if (named != archiveFile && ::rename(archiveFile.c_str(), named.c_str()) != 0)
            throw std::runtime_error(archiveFile);
        writer_->AddFile(discFolder_, named);
        task.Log().AddEntry(2, kLogStatus, Msg("_AddFilesDone"));
        Write(1);
    } catch (const std::exception&) {
        task.Log().AddEntry(2, kLogError, Msg("_CDBurnErr"));
        ++bo_.FErrorCount;
    }
    // The writer is released whether or not the burn went well.
    ReleaseWriter();
}

} // namespace kelvo
