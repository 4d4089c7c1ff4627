#include "engine/PlainCopyWalk.h"

#include "app/Backup.h"
#include "engine/BO.h"
#include "files/LocalFiles.h"
#include "files/Transfer.h"
#include "files/fDestination.h"
#include "files/fSource.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "task/KBT.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

double Seconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

bool HasEntry(const std::vector<ListedEntry>& entries, const std::string& name, bool folder,
              bool anyKind) {
    const auto at = std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const ListedEntry& entry, const std::string& key) { return entry.Name < key; });
    return at != entries.end() && at->Name == name && (anyKind || at->Folder == folder);
}

// Whether a copy that exists differs from its source: other sizes, or times
// more than 2 whole seconds apart (file systems keep times at different
// resolutions).
bool Differs(const ListedEntry& source, const struct stat& copy) {
    return static_cast<int64_t>(copy.st_size) != source.Size ||
           std::fabs(std::trunc(Seconds(source.Modified) - Seconds(copy.st_mtim))) > 2;
}

// A folder held open while its files are handled, closed when it goes.
class HeldFolder {
public:
    explicit HeldFolder(const std::string& path) : fd_(path.empty() ? -1 : OpenFolder(path)) {}
    ~HeldFolder() { Close(); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    void Reopen(const std::string& path) {
        Close();
        fd_ = OpenFolder(path);
    }
    int Fd() const { return fd_; }

private:
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

// The copy's facts in an open folder; false when there is none.
bool StatIn(const HeldFolder& folder, const std::string& name, struct stat& info) {
    return folder.Fd() >= 0 && ::fstatat(folder.Fd(), name.c_str(), &info, 0) == 0;
}

} // namespace

bool PlainCopyWalk::Skipped(const std::string& folder) const {
    return std::find(scope_.Skipped.begin(), scope_.Skipped.end(), folder) != scope_.Skipped.end();
}

bool PlainCopyWalk::ListSource(const std::string& folder, std::vector<ListedEntry>& entries) const {
    if (ListFolder(folder, entries))
        return true;
    bo_.FBackup.Task().Log().AddEntry(
        3, kLogWarning, "Cannot read the folder " + folder + ": " + std::strerror(errno));
    return false;
}

bool PlainCopyWalk::NeedsCopy(const ListedEntry& source, const std::string& target) const {
    if (scope_.Rule == CopyRule::Every)
        return true;
    struct stat copy {};
    return ::stat(target.c_str(), &copy) != 0 || Differs(source, copy);
}

FolderMeasure PlainCopyWalk::Measure(const std::string& source, const std::string& target) {
    FolderMeasure measure;
    std::vector<ListedEntry> entries;
    if (bo_.IsStopRequested() || !ListSource(source, entries))
        return measure;
    const HeldFolder copies(target);
    const bool targetExists = copies.Fd() >= 0;
    for (const ListedEntry& entry : entries) {
        const std::string path = ChildPath(source, entry.Name);
        if (entry.Folder) {
            if (Skipped(path))
                continue;
            const FolderMeasure below =
                Measure(path, targetExists ? ChildPath(target, entry.Name) : std::string());
            measure.Files += below.Files;
            measure.Bytes += below.Bytes;
            measure.Required += below.Required;
        } else if (scope_.Filter.Accepts(entry.Name)) {
            ++measure.Files;
            measure.Bytes += entry.Size;
            if (!targetExists) {
                measure.Required += entry.Size;
                continue;
            }
            struct stat existing {};
            const bool exists = StatIn(copies, entry.Name, existing);
            if (exists && scope_.Rule == CopyRule::Changed && !Differs(entry, existing))
                continue;
            // A new copy replaces the old one, which frees its room.
            measure.Required +=
                std::max<int64_t>(0, entry.Size - (exists ? existing.st_size : int64_t{0}));
        }
    }
    return measure;
}

void PlainCopyWalk::ShowFile(const std::string& path) {
    bo_.SetStatus(Msg("_ProcessingFile") + path);
    bo_.Refresh();
}

bool PlainCopyWalk::Copied(int64_t written, const std::string& target) {
    if (written > 0) {
        ++bo_.FFilesTransferred;
        return true;
    }
    TDebug& log = bo_.FBackup.Task().Log();
    if (bo_.IsStopRequested()) {
        log.AddEntry(2, kLogError, Msg("_Aborted"));
        throw std::runtime_error(Msg("_Aborted"));
    }
    log.AddEntry(4, kLogWarning, Msg("_NotCreatedDestFile") + target);
    return false;
}

bool PlainCopyWalk::CopyFile(TfSource& from, TfDestination& to, const std::string& source,
                             const std::string& target) {
    TTransfer transfer(&bo_, scope_.DestinationType);
    return Copied(transfer.SourceToDestination(from, to, target, source), target);
}

void PlainCopyWalk::Copy(TfSource& from, TfDestination& to, const std::string& source,
                         const std::string& target) {
    std::vector<ListedEntry> entries;
    if (bo_.IsStopRequested() || !ListSource(source, entries))
        return;
    // Both folders stay open: each file is then named by its name alone.
    const HeldFolder originals(source);
    HeldFolder copies(target);
    for (const ListedEntry& entry : entries) {
        if (bo_.IsStopRequested())
            return;
        const std::string path = ChildPath(source, entry.Name);
        const std::string copy = ChildPath(target, entry.Name);
        if (entry.Folder) {
            if (!Skipped(path))
                Copy(from, to, path, copy);
            continue;
        }
        if (!scope_.Filter.Accepts(entry.Name))
            continue;
        ShowFile(path);
        struct stat existing {};
        if (scope_.Rule == CopyRule::Every || !StatIn(copies, entry.Name, existing) ||
            Differs(entry, existing)) {
            if (copies.Fd() < 0 && to.MakeDir(target))
                copies.Reopen(target); // made when the first copy goes there
            if (originals.Fd() >= 0 && copies.Fd() >= 0) {
                const auto stream = from.OpenReadAt(originals.Fd(), entry.Name, path);
                Copied(stream ? to.WriteAt(*stream, copies.Fd(), entry.Name) : 0, copy);
            } else {
                CopyFile(from, to, path, copy);
            }
        }
        bo_.Refresh();
    }
}

void PlainCopyWalk::Upload(TfDestination& to, const std::string& source,
                           const std::string& remoteFolder) {
    std::vector<ListedEntry> entries;
    if (bo_.IsStopRequested() || !ListSource(source, entries))
        return;
    for (const ListedEntry& entry : entries) {
        if (bo_.IsStopRequested())
            return;
        const std::string path = ChildPath(source, entry.Name);
        if (entry.Folder) {
            if (!Skipped(path))
                Upload(to, path, remoteFolder);
            continue;
        }
        if (!scope_.Filter.Accepts(entry.Name))
            continue;
        ShowFile(path);
        if (!to.UploadFile(path, remoteFolder))
            bo_.FBackup.Task().Log().AddEntry(4, kLogWarning, Msg("_NotCreatedDestFile") + path);
        bo_.Refresh();
    }
}

void PlainCopyWalk::CountRemoved(const std::string& folder) {
    std::vector<ListedEntry> entries;
    if (!ListFolder(folder, entries))
        return;
    for (const ListedEntry& entry : entries) {
        if (entry.Folder) {
            CountRemoved(ChildPath(folder, entry.Name));
        } else if (scope_.Filter.Accepts(entry.Name)) {
            bo_.FThread->FDeletedSize += entry.Size;
            ++bo_.FThread->FDeletedCount;
        }
    }
}

void PlainCopyWalk::DeleteVanished(TfDestination& to, const std::string& source,
                                   const std::string& target,
                                   const std::vector<std::string>& kept) {
    std::vector<ListedEntry> copies, originals;
    // A source that cannot be read (a drive not mounted, say) is no reason
    // to delete its backup.
    if (!ListFolder(target, copies) || !ListFolder(source, originals))
        return;
    for (const ListedEntry& copy : copies) {
        if (bo_.IsStopRequested())
            return;
        if (std::find(kept.begin(), kept.end(), copy.Name) != kept.end())
            continue;
        const std::string path = ChildPath(target, copy.Name);
        if (!copy.Folder) {
            if (HasEntry(originals, copy.Name, false, true))
                continue;
            bo_.FThread->FDeletedSize += copy.Size;
            ++bo_.FThread->FDeletedCount;
            to.DeleteFile(path);
        } else if (HasEntry(originals, copy.Name, true, false)) {
            DeleteVanished(to, ChildPath(source, copy.Name), path);
        } else {
            CountRemoved(path);
            to.RemoveDir(path);
        }
    }
}

} // namespace kelvo
