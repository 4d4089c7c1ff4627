/*
 * Copies a source folder tree into a backup set in two phases. Plan lists both sides on two
 * threads that share a work queue. It builds a PlanFolder tree whose entries say, for each name,
 * whether it comes from the source, must be written, or already sits in the set. Execute then
 * walks that tree and copies each marked file through folder descriptors held open, writing the
 * copy's size and time back into the plan. Changed-only copying compares sizes and times with
 * allowance for the destination's time precision. Visit, Upload, CountRemoved and DeleteVanished
 * walk folders directly for uploads, counts and deleting copies whose source is gone.
 */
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
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvo {

namespace {

// Seconds as a double, with the nanoseconds as a fraction.
double Seconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// Whether a copy that exists differs from its source: other sizes, or other
// times. A copy keeps its source's time as well as its file system can, and
// its own time shows how well that is: parts of a second, whole seconds, or
// even seconds only (FAT), where times up to 2 seconds apart are the same.
bool Differs(const ListedEntry& source, int64_t size, const timespec& modified) {
    // Different sizes alone decide, whatever the times.
    if (size != source.Size)
        return true;
    const double apart = std::fabs(Seconds(source.Modified) - Seconds(modified));
    // A copy time with nanoseconds means a fine-grained file system: up to 1 ms apart is the same,
    // e.g. source 100.5000 s and copy 100.5004 s.
    if (modified.tv_nsec != 0)
        return apart > 0.001;
    // An odd whole-second copy time cannot come from an even-second system, so only the whole
    // seconds must match: source 101.7 s and copy 101 s are the same.
    if (modified.tv_sec % 2 != 0)
        return source.Modified.tv_sec != modified.tv_sec;
    // Even whole seconds: the gap is truncated and must exceed 2, e.g. 102.9 s against 100 s (2)
    // is the same, while 103.9 s against 100 s (3) differs.
    return std::trunc(apart) > 2;
}

bool Differs(const ListedEntry& source, const struct stat& copy) {
    return Differs(source, static_cast<int64_t>(copy.st_size), copy.st_mtim);
}

// Nanoseconds since the epoch as one 64-bit number, the form the plan stores times in.
int64_t Nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// A binary search, so entries must be sorted by Name ascending; returns null when no entry has
// exactly that name.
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
    // An empty path leaves the folder closed, with Fd() at -1.
    explicit HeldFolder(const std::string& path) : fd_(path.empty() ? -1 : OpenFolder(path)) {}
    ~HeldFolder() { Close(); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    // Any held descriptor is closed first; Fd() then holds OpenFolder's result, which Execute
    // tests for being below zero.
    void Reopen(const std::string& path) {
        Close();
        fd_ = OpenFolder(path);
    }
    int Fd() const { return fd_; }

private:
    // fd_ is reset to -1 so that the destructor never closes a descriptor twice after a Reopen.
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

} // namespace

// An exact, linear match of the whole path against the scope's skipped folders.
bool PlainCopyWalk::Skipped(const std::string& folder) const {
    return std::find(scope_.Skipped.begin(), scope_.Skipped.end(), folder) != scope_.Skipped.end();
}

bool PlainCopyWalk::LinksHeld() const {
    return scope_.KeepLinks;
}

void PlainCopyWalk::TellLinksFollowed(const std::string& path) const {
    // The flag lives on the TBO, so the warning is given at most once per run object, naming only
    // the first link.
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
    // An unreadable link is noted as a source failure, and Copied(0) logs it.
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
    // The parent folder is made first; PutLink also gives the link its source time.
    to.MakeDir(ParentFolder(target));
    if (PutLink(target, *text, entry.Modified)) {
        ++bo_.FFilesTransferred;
        return;
    }
    // Where links cannot be made, the file the link points to is copied instead, and this is told
    // once.
    if (errno == EPERM || errno == EOPNOTSUPP) { // a file system without links (FAT)
        TellLinksFollowed(source);
        CopyFile(from, to, source, target);
        return;
    }
    // Any other failure to make the link is logged through Copied as a destination failure.
    NoteCopyFailure("destination", errno);
    Copied(0, target);
}

bool PlainCopyWalk::ListSource(const std::string& folder, std::vector<ListedEntry>& entries,
                               LinkRule links) const {
    std::vector<LeftOutEntry> leftOut;
    // A folder that cannot be listed is logged as an error and skipped; entries left out of a good
    // listing are still told.
    if (!ListFolder(folder, entries, &leftOut, links)) {
        Warn(folder, errno);
        return false;
    }
    TellLeftOut(folder, leftOut);
    return true;
}

void PlainCopyWalk::TellLeftOut(const std::string& folder,
                                const std::vector<LeftOutEntry>& leftOut) const {
    // A name the program gives files it is writing is passed over: a killed
    // restore's leftover, or a file of the user's that must not go unsaid.
    for (const LeftOutEntry& entry : leftOut)
        bo_.FBackup.Task().Log().AddEntry(
            3, kLogWarning,
            SkippedText(ChildPath(folder, entry.Name),
                        entry.Work ? "named as a file the program is writing" : entry.Reason));
}

bool PlainCopyWalk::NeedsCopy(const ListedEntry& source, const std::string& target) const {
    // CopyRule::Every copies without looking at the target.
    if (scope_.Rule == CopyRule::Every)
        return true;
    struct stat copy {};
    // A target that cannot be stat'ed, such as a missing one, is copied.
    return ::stat(target.c_str(), &copy) != 0 || Differs(source, copy);
}

bool ClearLinksBelow(KBT& task, const std::string& base, const std::string& path) {
    // Each link removed is logged; the result says whether any were removed.
    const std::vector<std::string> removed = RemoveLinksBelow(base, path);
    for (const std::string& link : removed)
        task.Log().AddEntry(2, kLogWarning,
                            "The backup held a link at " + link +
                                ", where a folder of it goes: the link was removed (never "
                                "written through) and the folder made");
    return !removed.empty();
}

std::string SkippedText(const std::string& path, const std::string& reason) {
    return "Skipped " + path + ": it is " + reason + ", which is not backed up";
}

void PlainCopyWalk::Warn(const std::string& folder, int error) const {
    // What lies below the folder is not in the backup: an error.
    bo_.FBackup.Task().Log().AddEntry(
        2, kLogError, "Cannot read the folder " + folder + ": " + std::strerror(error));
}

// Plans only for its counts: the plan tree itself is dropped.
FolderMeasure PlainCopyWalk::Measure(const std::string& source, const std::string& target) {
    FolderMeasure measure;
    Plan(source, target, measure);
    return measure;
}

std::unique_ptr<PlanFolder> PlainCopyWalk::Plan(const std::string& source,
                                                const std::string& target, FolderMeasure& measure) {
    auto root = std::make_unique<PlanFolder>();
    // Both cores list: most of the time goes to the system's answers, one
    // for each file on each side.
    SharedWork<PlanStep> work([this] { return bo_.IsStopRequested(); });
    work.Add({root.get(), source, target});
    FolderMeasure other;
    // The helper fills its own measure so the two threads never add to the same one; both are
    // summed after the join.
    std::thread helper([&] { PlanSteps(work, other); });
    PlanSteps(work, measure);
    helper.join();
    measure.Files += other.Files;
    measure.Bytes += other.Bytes;
    measure.Required += other.Required;
    return root;
}

void PlainCopyWalk::PlanSteps(SharedWork<PlanStep>& work, FolderMeasure& measure) {
    // Kept links are listed as links; otherwise listing follows them.
    const LinkRule links = LinksHeld() ? LinkRule::Keep : LinkRule::Follow;
    std::vector<ListedEntry> originals, copies;
    std::vector<PlanStep> found;
    PlanStep step;
    // Each step taken is handed back through Done with the subfolders it found, also when its
    // listing failed.
    while (work.Take(step)) {
        // What the listing finds amiss is told by the real pass, which
        // carries out the plan.
        if (!ListFolder(step.Source, originals, &step.Plan->LeftOut, links)) {
            // Execute tests Unreadable against zero, so a failure that left errno at 0 is still
            // recorded, as EIO.
            step.Plan->Unreadable = errno == 0 ? EIO : errno;
            step.Plan->Stale = true;
        } else {
            copies.clear();
            // A folder the set lacks holds nothing yet: that is known too.
            // One that cannot be read gets every copy written again.
            if (!step.Target.empty()) {
                step.Plan->CopiesKnown = ListFolder(step.Target, copies, nullptr, LinkRule::Keep);
                if (!step.Plan->CopiesKnown) {
                    // ENOENT means the set lacks the folder, so its copies are known to be none.
                    step.Plan->CopiesKnown = errno == ENOENT;
                    copies.clear();
                }
            }
            // Execute makes an empty folder's target even though no file is written there.
            step.Plan->SourceEmpty = originals.empty();
            PlanEntries(step, originals, copies, measure, found);
        }
        work.Done(found);
    }
}

void PlainCopyWalk::PlanEntries(const PlanStep& step, const std::vector<ListedEntry>& originals,
                                const std::vector<ListedEntry>& copies, FolderMeasure& measure,
                                std::vector<PlanStep>& pending) {
    PlanFolder& plan = *step.Plan;
    plan.Entries.reserve(std::max(originals.size(), copies.size()));
    // Both lists are walked in name order as a merge: copies whose names come before the current
    // original's name have no source entry.
    auto copy = copies.begin();
    // Records a copy that the plan does not write: it has only kInSet, so Execute passes over it.
    const auto kept = [&](const ListedEntry& entry) {
        const bool folder = entry.Folder && !entry.Link;
        plan.Entries.push_back(
            {entry.Name,
             entry.Size,
             Nanoseconds(entry.Modified),
             {},
             static_cast<uint8_t>(PlannedEntry::kInSet | (folder ? PlannedEntry::kFolder : 0)),
             0});
    };
    for (const ListedEntry& original : originals) {
        for (; copy != copies.end() && copy->Name < original.Name; ++copy)
            kept(*copy);
        const ListedEntry* same =
            copy != copies.end() && copy->Name == original.Name ? &*copy++ : nullptr;
        const std::string path = ChildPath(step.Source, original.Name);
        if (original.Folder && !Skipped(path)) {
            // The set must hold a real folder, not a link to one, for the child to be listed
            // there.
            const bool folderCopy = same && same->Folder && !same->Link;
            if (same && !folderCopy)
                plan.Stale = true; // a file where the folder goes: its making fails
            PlannedEntry entry{original.Name,
                               0,
                               0,
                               {},
                               PlannedEntry::kFolder | PlannedEntry::kSource,
                               static_cast<uint32_t>(plan.Folders.size())};
            plan.Entries.push_back(std::move(entry));
            plan.Folders.push_back(std::make_unique<PlanFolder>());
            // A link in the set where the folder goes has its links removed by Execute before
            // anything is written below it.
            plan.Folders.back()->LinkInPlace = same && same->Link;
            // A folder the set lacks is new: nothing there to list.
            plan.Folders.back()->CopiesKnown = plan.CopiesKnown && !folderCopy;
            // Without a folder copy, the child step gets an empty target and lists nothing on that
            // side.
            pending.push_back({plan.Folders.back().get(), path,
                               folderCopy ? ChildPath(step.Target, original.Name) : std::string()});
        } else if (!original.Folder && scope_.Filter.Accepts(original.Name)) {
            plan.Entries.push_back(PlanFile(original, same, measure));
        } else if (same) {
            kept(*same);
        }
    }
    // Copies after the last original's name are kept as well.
    for (; copy != copies.end(); ++copy)
        kept(*copy);
}

PlannedEntry PlainCopyWalk::PlanFile(const ListedEntry& original, const ListedEntry* copy,
                                     FolderMeasure& measure) const {
    // Every planned file counts towards Files and Bytes, even one that is not written.
    ++measure.Files;
    measure.Bytes += original.Size;
    const uint8_t link = original.Link ? PlannedEntry::kLink : 0;
    // Any copy that is not a real folder, including a link to one, counts as a file copy.
    const bool copyFile = copy && !(copy->Folder && !copy->Link);
    // A link kept as a link is compared by its text when it is made.
    if (scope_.Rule == CopyRule::Changed && copyFile && !(original.Link && LinksHeld()) &&
        !Differs(original, copy->Size, copy->Modified))
        return {original.Name,
                copy->Size,
                Nanoseconds(copy->Modified),
                {},
                static_cast<uint8_t>(PlannedEntry::kSource | PlannedEntry::kInSet | link),
                0};
    // A new copy replaces the old one, which frees its room.
    if (!(original.Link && LinksHeld()))
        measure.Required += std::max<int64_t>(0, original.Size - (copyFile ? copy->Size : 0));
    return {original.Name,
            original.Size,
            Nanoseconds(original.Modified),
            {},
            static_cast<uint8_t>(PlannedEntry::kSource | PlannedEntry::kWrite | link),
            0};
}

void PlainCopyWalk::ShowFile(const std::string& path) {
    bo_.SetStatus(Msg("_ProcessingFile") + path);
    bo_.Refresh();
}

bool PlainCopyWalk::Copied(int64_t written, const std::string& target, PlannedEntry* entry) {
    std::string hash = TakeCopyHash();
    if (written > 0) {
        // A hash that fits the plan's slot is stored in the entry; any other non-empty hash goes
        // to FCopyHashes under the target path.
        if (entry && hash.size() == entry->Hash.size()) {
            std::copy(hash.begin(), hash.end(), entry->Hash.begin());
            entry->Flags |= PlannedEntry::kHashed;
        } else if (!hash.empty()) {
            bo_.FCopyHashes[target] = std::move(hash);
        }
        ++bo_.FFilesTransferred;
        return true;
    }
    // A failed copy leaves no hash marked in its entry.
    if (entry)
        entry->Flags &= static_cast<uint8_t>(~PlannedEntry::kHashed);
    TDebug& log = bo_.FBackup.Task().Log();
    // A stop turns the failure into an abort: it is logged, then thrown to end the walk.
    if (bo_.IsStopRequested()) {
        log.AddEntry(2, kLogError, Msg("_Aborted"));
        throw std::runtime_error(Msg("_Aborted"));
    }
    // A file that did not reach the backup is lost protection: an error;
    // one that was removed since the folder was listed is only told.
    const std::string reason = LastCopyFailureText();
    // A source that was removed since the listing (ENOENT) is logged at level 4 as a warning, not
    // as an error.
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
    FolderMeasure measure;
    const std::unique_ptr<PlanFolder> plan =
        Plan(source, scope_.Rule == CopyRule::Changed ? target : std::string(), measure);
    Execute(from, to, source, target, *plan);
}

void PlainCopyWalk::Execute(TfSource& from, TfDestination& to, const std::string& source,
                            const std::string& target, PlanFolder& plan) {
    if (bo_.IsStopRequested())
        return;
    // An unreadable folder is logged now, and nothing below it is entered.
    if (plan.Unreadable != 0) {
        Warn(source, plan.Unreadable); // an error: the run keeps no record
        return;
    }
    TellLeftOut(source, plan.LeftOut);
    if (plan.LinkInPlace)
        ClearLinksBelow(bo_.FBackup.Task(), ParentFolder(target), target);
    if (plan.SourceEmpty)
        to.MakeDir(target); // an empty folder is kept as well
    // Both folders are opened once a copy is needed: each file is then
    // named by its name alone.
    HeldFolder originals, folder;
    bool shown = false;
    for (PlannedEntry& entry : plan.Entries) {
        if (bo_.IsStopRequested())
            return;
        if (!entry.Is(PlannedEntry::kSource))
            continue;
        if (entry.Is(PlannedEntry::kFolder)) {
            Execute(from, to, ChildPath(source, entry.Name), ChildPath(target, entry.Name),
                    *plan.Folders[entry.Below]);
            continue;
        }
        // The first file of a folder is shown even when unchanged; later files are shown only when
        // written.
        if (!shown || entry.Is(PlannedEntry::kWrite))
            ShowFile(ChildPath(source, entry.Name));
        shown = true;
        if (!entry.Is(PlannedEntry::kWrite))
            continue;
        TakeCopyFacts(); // none of an earlier copy is taken for this one
        // MakeDir is tried again for each write until it succeeds; while either folder stays
        // unopened, each file takes the path-based CopyFile.
        if (folder.Fd() < 0 && to.MakeDir(target)) {
            folder.Reopen(target);
            originals.Reopen(source);
        }
        if (originals.Fd() >= 0 && folder.Fd() >= 0)
            ExecuteFile(from, to, originals.Fd(), folder.Fd(), source, target, entry, plan);
        else if (!CopyFile(from, to, ChildPath(source, entry.Name), ChildPath(target, entry.Name)))
            plan.Stale = true;
        else
            TakeFacts(AT_FDCWD, ChildPath(target, entry.Name), entry, plan);
        bo_.Refresh();
    }
    // Runs after every file of the folder, so writing them cannot change the folder's kept mode.
    KeepFolderMode(source, target);
}

void PlainCopyWalk::ExecuteFile(TfSource& from, TfDestination& to, int originals, int folder,
                                const std::string& source, const std::string& target,
                                PlannedEntry& entry, PlanFolder& plan) {
    const std::string& name = entry.Name;
    const std::string path = ChildPath(source, name), copy = ChildPath(target, name);
    if (entry.Is(PlannedEntry::kLink) && LinksHeld()) {
        ListedEntry link{name, false, entry.Size, {}, true};
        // The plan's nanoseconds are split back into a timespec, e.g. 1500000000123 ns gives 1500
        // s and 123 ns.
        link.Modified = {static_cast<time_t>(entry.ModifiedNs / 1000000000),
                         static_cast<long>(entry.ModifiedNs % 1000000000)};
        CopyLink(from, to, path, copy, link);
        TakeFacts(folder, name, entry, plan);
        return;
    }
    if (entry.Is(PlannedEntry::kLink))
        TellLinksFollowed(path);
    // The source is opened relative to the held folder, by its name alone.
    const auto stream = from.OpenReadAt(originals, name, path);
    if (!stream)
        NoteCopyFailure("source", errno);
    if (Copied(stream ? to.WriteAt(*stream, folder, name) : 0, copy,
               keptInPlan_ && plan.CopiesKnown ? &entry : nullptr))
        TakeFacts(folder, name, entry, plan);
    else
        plan.Stale = true;
}

void PlainCopyWalk::TakeFacts(int folder, const std::string& copy, PlannedEntry& entry,
                              PlanFolder& plan) {
    // The facts are taken first in every case, so those of this copy never pass to the next.
    const std::optional<struct stat> written = TakeCopyFacts();
    if (!keptInPlan_ || !plan.CopiesKnown)
        return; // the record lists this folder
    struct stat info {};
    if (written) {
        info = *written;
    } else if (::fstatat(folder, copy.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        plan.Stale = true;
        return;
    }
    entry.Size = static_cast<int64_t>(info.st_size);
    entry.ModifiedNs = Nanoseconds(info.st_mtim);
    // The entry now records the copy as in the set, with its own size and time.
    entry.Flags |= PlannedEntry::kInSet;
}

void PlainCopyWalk::Visit(const std::string& source, const std::string& statusKey,
                          const FileAction& each, const FolderAction& folder,
                          const FileAction& link) {
    // A depth-first walk: the folder action runs before a folder's entries, and links go to the
    // link action only when one is given, otherwise they are followed and told.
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
        // The filter applies to file names only; folders are always entered unless skipped.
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
        // A name that is not valid UTF-8 is logged by UploadableName and not uploaded.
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
    // While the destination counts unsent files, single failures are not logged here.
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
    // A folder that cannot be listed adds nothing; only files the filter accepts are counted.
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
        // kept holds only at the top folder, because the recursive call passes no list.
        if (std::find(kept.begin(), kept.end(), copy.Name) != kept.end())
            continue;
        const std::string path = ChildPath(target, copy.Name);
        if (!copy.Folder) {
            // A copied file stays if the source has any entry of that name, a file or a folder.
            if (Find(originals, copy.Name))
                continue;
            bo_.FThread->FDeletedSize += copy.Size;
            ++bo_.FThread->FDeletedCount;
            to.DeleteFile(path);
        } else if (const ListedEntry* original = Find(originals, copy.Name);
                   original && original->Folder) {
            DeleteVanished(to, ChildPath(source, copy.Name), path);
        } else {
            // A folder copy whose source is gone or is now a file has its filtered files counted,
            // then the whole folder is removed.
            CountRemoved(path);
            to.RemoveDir(path);
        }
    }
}

} // namespace kelvo
