#include "engine/PlainCopyWalk.h"

#include "engine/BO.h"
#include "engine/Backup.h"
#include "files/LocalFiles.h"
#include "files/LocalLinks.h"
#include "files/Transfer.h"
#include "files/fDestination.h"
#include "files/fSource.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "task/KBT.h"
#include "task/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

double Seconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// Whether a copy that exists differs from its source: other sizes, or other
// times. A copy keeps its source's time as well as its file system can, and
// its own time shows how well that is: parts of a second, whole seconds, or
// even seconds only (FAT), where times up to 2 seconds apart are the same.
bool Differs(const ListedEntry& source, int64_t size, const timespec& modified) {
    if (size != source.Size)
        return true;
    const double apart = std::fabs(Seconds(source.Modified) - Seconds(modified));
    if (modified.tv_nsec != 0)
        return apart > 0.001;
    if (modified.tv_sec % 2 != 0)
        return source.Modified.tv_sec != modified.tv_sec;
    return std::trunc(apart) > 2;
}

bool Differs(const ListedEntry& source, const struct stat& copy) {
    return Differs(source, static_cast<int64_t>(copy.st_size), copy.st_mtim);
}

const ListedEntry* Find(const std::vector<ListedEntry>& entries, const std::string& name) {
    const auto at = std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const ListedEntry& entry, const std::string& key) { return entry.Name < key; });
    return at != entries.end() && at->Name == name ? &*at : nullptr;
}

// A folder held open while its files are handled, closed when it goes.
class HeldFolder {
public:
    HeldFolder() = default;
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
    int fd_ = -1;
};

// The copy's facts in an open folder; false when there is none.
bool StatIn(const HeldFolder& folder, const std::string& name, struct stat& info) {
    return folder.Fd() >= 0 && ::fstatat(folder.Fd(), name.c_str(), &info, 0) == 0;
}

} // namespace

bool PlainCopyWalk::Skipped(const std::string& folder) const {
    return std::find(scope_.Skipped.begin(), scope_.Skipped.end(), folder) != scope_.Skipped.end();
}

bool PlainCopyWalk::LinksHeld() const {
    return scope_.KeepLinks;
}

void PlainCopyWalk::TellLinksFollowed(const std::string& path) const {
    if (bo_.FLinksFollowedTold)
        return;
    bo_.FLinksFollowedTold = true;
    bo_.FBackup.Task().Log().AddEntry(
        3, kLogWarning,
        "This destination cannot hold symbolic links: the files they point to are copied "
        "instead (the first: " +
            path + ")");
}

void PlainCopyWalk::CopyLink(TfSource& from, TfDestination& to, const std::string& source,
                             const std::string& target, const ListedEntry& entry) {
    const std::optional<std::string> text = ReadLink(source);
    if (!text) {
        NoteCopyFailure("source", errno);
        Copied(0, target);
        return;
    }
    // A link has no content of its own: the same text is the same link.
    if (SameLink(target, *text))
        return;
    ShowFile(source);
    to.MakeDir(ParentFolder(target));
    if (PutLink(target, *text, entry.Modified)) {
        ++bo_.FFilesTransferred;
        return;
    }
    if (errno == EPERM || errno == EOPNOTSUPP) { // a file system without links (FAT)
        TellLinksFollowed(source);
        CopyFile(from, to, source, target);
        return;
    }
    NoteCopyFailure("destination", errno);
    Copied(0, target);
}

bool PlainCopyWalk::ListSource(const std::string& folder, std::vector<ListedEntry>& entries,
                               LinkRule links) const {
    std::vector<LeftOutEntry> leftOut;
    if (!ListFolder(folder, entries, &leftOut, links)) {
        Warn(folder, errno);
        return false;
    }
    // A name the program gives files it is writing is passed over: a killed
    // restore's leftover, or a file of the user's that must not go unsaid.
    for (const LeftOutEntry& entry : leftOut)
        bo_.FBackup.Task().Log().AddEntry(
            3, kLogWarning,
            SkippedText(ChildPath(folder, entry.Name),
                        entry.Work ? "named as a file the program is writing" : entry.Reason));
    return true;
}

bool PlainCopyWalk::NeedsCopy(const ListedEntry& source, const std::string& target) const {
    if (scope_.Rule == CopyRule::Every)
        return true;
    struct stat copy {};
    return ::stat(target.c_str(), &copy) != 0 || Differs(source, copy);
}

FolderLister& PlainCopyWalk::Lister() {
    if (!lister_)
        lister_ = std::make_unique<FolderLister>(LinksHeld() ? LinkRule::Keep : LinkRule::Follow);
    return *lister_;
}

std::string SkippedText(const std::string& path, const std::string& reason) {
    return "Skipped " + path + ": it is " + reason + ", which is not backed up";
}

void PlainCopyWalk::Warn(const std::string& folder, int error) const {
    // What lies below the folder is not in the backup: an error.
    bo_.FBackup.Task().Log().AddEntry(
        2, kLogError, "Cannot read the folder " + folder + ": " + std::strerror(error));
}

FolderMeasure PlainCopyWalk::Measure(const std::string& source, const std::string& target) {
    // Two folders at a time, one listed on the lister's thread: only the
    // sums matter, not the order.
    FolderMeasure measure;
    std::vector<FolderPair> pending = {{source, target}};
    std::vector<ListedEntry> mine, theirs;
    while (!pending.empty() && !bo_.IsStopRequested()) {
        const FolderPair first = std::move(pending.back());
        pending.pop_back();
        std::optional<FolderPair> second;
        if (!pending.empty()) {
            second = std::move(pending.back());
            pending.pop_back();
            Lister().Start(second->Source);
        }
        // Links count as what the copy will be: a link, or the file it names.
        if (ListSource(first.Source, mine, LinksHeld() ? LinkRule::Keep : LinkRule::Follow))
            MeasureFolder(first, mine, measure, pending);
        if (!second)
            continue;
        if (Lister().Take(theirs))
            MeasureFolder(*second, theirs, measure, pending);
        else
            Warn(second->Source, errno);
    }
    return measure;
}

void PlainCopyWalk::MeasureFolder(const FolderPair& folder, const std::vector<ListedEntry>& entries,
                                  FolderMeasure& measure, std::vector<FolderPair>& pending) {
    const HeldFolder copies(folder.Target);
    const bool targetExists = copies.Fd() >= 0;
    for (const ListedEntry& entry : entries) {
        if (entry.Folder) {
            const std::string path = ChildPath(folder.Source, entry.Name);
            if (!Skipped(path))
                pending.push_back(
                    {path, targetExists ? ChildPath(folder.Target, entry.Name) : std::string()});
            continue;
        }
        if (!scope_.Filter.Accepts(entry.Name))
            continue;
        ++measure.Files;
        measure.Bytes += entry.Size;
        struct stat existing {};
        const bool exists = targetExists && StatIn(copies, entry.Name, existing);
        if (exists && scope_.Rule == CopyRule::Changed && !Differs(entry, existing))
            continue;
        // A new copy replaces the old one, which frees its room.
        measure.Required +=
            std::max<int64_t>(0, entry.Size - (exists ? existing.st_size : int64_t{0}));
    }
}

void PlainCopyWalk::ShowFile(const std::string& path) {
    bo_.SetStatus(Msg("_ProcessingFile") + path);
    bo_.Refresh();
}

bool PlainCopyWalk::Copied(int64_t written, const std::string& target) {
    std::string hash = TakeCopyHash();
    if (written > 0) {
        if (!hash.empty())
            bo_.FCopyHashes[target] = std::move(hash);
        ++bo_.FFilesTransferred;
        return true;
    }
    TDebug& log = bo_.FBackup.Task().Log();
    if (bo_.IsStopRequested()) {
        log.AddEntry(2, kLogError, Msg("_Aborted"));
        throw std::runtime_error(Msg("_Aborted"));
    }
    // A file that did not reach the backup is lost protection: an error;
    // one that was removed since the folder was listed is only told.
    const std::string reason = LastCopyFailureText();
    const bool vanished = LastCopyFailure().Side == "source" && LastCopyFailure().Error == ENOENT;
    log.AddEntry(vanished ? 4 : 2, vanished ? kLogWarning : kLogError,
                 Msg("_NotCreatedDestFile") + target + (reason.empty() ? "" : " (" + reason + ")"));
    return false;
}

bool PlainCopyWalk::CopyFile(TfSource& from, TfDestination& to, const std::string& source,
                             const std::string& target) {
    TTransfer transfer(&bo_, scope_.DestinationType);
    return Copied(transfer.SourceToDestination(from, to, target, source), target);
}

void PlainCopyWalk::Copy(TfSource& from, TfDestination& to, const std::string& source,
                         const std::string& target) {
    // The copies are listed on the lister's thread while this one lists
    // the originals.
    const bool compare = scope_.Rule == CopyRule::Changed;
    if (compare)
        Lister().Start(target);
    std::vector<ListedEntry> entries, copies;
    const LinkRule links = LinksHeld() ? LinkRule::Keep : LinkRule::Follow;
    const bool listed = !bo_.IsStopRequested() && ListSource(source, entries, links);
    if (compare)
        Lister().Take(copies);
    if (!listed)
        return;
    if (entries.empty())
        to.MakeDir(target); // an empty folder is kept as well
    CopyEntries(from, to, source, target, entries, copies, links);
    KeepFolderMode(source, target);
}

void PlainCopyWalk::CopyEntries(TfSource& from, TfDestination& to, const std::string& source,
                                const std::string& target, const std::vector<ListedEntry>& entries,
                                const std::vector<ListedEntry>& copies, LinkRule links) {
    const bool compare = scope_.Rule == CopyRule::Changed;
    // Both folders are opened once a copy is needed: each file is then
    // named by its name alone.
    HeldFolder originals, folder;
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
        if (entry.Link && links == LinkRule::Keep) {
            CopyLink(from, to, path, copy, entry);
            continue;
        }
        if (entry.Link)
            TellLinksFollowed(path);
        ShowFile(path);
        const ListedEntry* existing = compare ? Find(copies, entry.Name) : nullptr;
        if (!existing || existing->Folder || Differs(entry, existing->Size, existing->Modified)) {
            if (folder.Fd() < 0 && to.MakeDir(target)) {
                folder.Reopen(target);
                originals.Reopen(source);
            }
            if (originals.Fd() >= 0 && folder.Fd() >= 0) {
                const auto stream = from.OpenReadAt(originals.Fd(), entry.Name, path);
                if (!stream)
                    NoteCopyFailure("source", errno);
                Copied(stream ? to.WriteAt(*stream, folder.Fd(), entry.Name) : 0, copy);
            } else {
                CopyFile(from, to, path, copy);
            }
        }
        bo_.Refresh();
    }
}

void PlainCopyWalk::Visit(const std::string& source, const std::string& statusKey,
                          const FileAction& each, const FolderAction& folder,
                          const FileAction& link) {
    std::vector<ListedEntry> entries;
    if (bo_.IsStopRequested() ||
        !ListSource(source, entries, link ? LinkRule::Keep : LinkRule::Follow))
        return;
    if (folder)
        folder(source);
    for (const ListedEntry& entry : entries) {
        if (bo_.IsStopRequested())
            return;
        const std::string path = ChildPath(source, entry.Name);
        if (entry.Folder) {
            if (!Skipped(path))
                Visit(path, statusKey, each, folder, link);
            continue;
        }
        if (!scope_.Filter.Accepts(entry.Name))
            continue;
        bo_.SetStatus(Msg(statusKey) + path);
        bo_.Refresh();
        if (entry.Link && link) {
            link(source, entry.Name);
            continue;
        }
        if (entry.Link)
            TellLinksFollowed(path);
        each(source, entry.Name);
        bo_.Refresh();
    }
}

void PlainCopyWalk::Upload(TfDestination& to, const std::string& source,
                           const std::string& remoteFolder) {
    Visit(source, "_ProcessingFile", [&](const std::string& folder, const std::string& name) {
        const std::string path = ChildPath(folder, name);
        if (UploadableName(bo_.FBackup.Task(), path) && !to.UploadFile(path, remoteFolder))
            UploadFailed(to, path);
    });
}

bool UploadableName(KBT& task, const std::string& path) {
    // A server decodes names as UTF-8: bytes that are not would be replaced,
    // and two such names could become one file that holds only the last.
    if (IsValidUtf8(path))
        return true;
    task.Log().AddEntry(2, kLogError,
                        Msg("_NotCreatedDestFile") + path +
                            " (its name is not valid UTF-8: an FTP server cannot keep it)");
    return false;
}

void PlainCopyWalk::UploadFailed(TfDestination& to, const std::string& path) {
    if (bo_.IsStopRequested())
        throw std::runtime_error(Msg("_Aborted"));
    if (to.CountUnsent())
        return; // named together once the walk is over
    // As for local copies: a file removed since it was listed is only told.
    const bool vanished = to.FLastError == std::string("source: ") + std::strerror(ENOENT);
    bo_.FBackup.Task().Log().AddEntry(vanished ? 4 : 2, vanished ? kLogWarning : kLogError,
                                      Msg("_NotCreatedDestFile") + path + " (" +
                                          (to.FLastError.empty() ? "not uploaded" : to.FLastError) +
                                          ")");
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
    // Links on either side are entries of their own: never followed here.
    if (!ListFolder(target, copies, nullptr, LinkRule::Keep) ||
        !ListFolder(source, originals, nullptr, LinkRule::Keep))
        return;
    for (const ListedEntry& copy : copies) {
        if (bo_.IsStopRequested())
            return;
        if (std::find(kept.begin(), kept.end(), copy.Name) != kept.end())
            continue;
        const std::string path = ChildPath(target, copy.Name);
        if (!copy.Folder) {
            if (Find(originals, copy.Name))
                continue;
            bo_.FThread->FDeletedSize += copy.Size;
            ++bo_.FThread->FDeletedCount;
            to.DeleteFile(path);
        } else if (const ListedEntry* original = Find(originals, copy.Name);
                   original && original->Folder) {
            DeleteVanished(to, ChildPath(source, copy.Name), path);
        } else {
            CountRemoved(path);
            to.RemoveDir(path);
        }
    }
}

} // namespace kelvo
