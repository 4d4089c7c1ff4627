/*
 * Runs a restore in passes over one backup. Begin resets the run's state, works out the targets
 * and asks for passwords; then the size-only pass (Work with FPrescan) measures and checks space,
 * and PrepareRealPass opens the archive or checks the plain set. Work then puts back folders or
 * archive members, single files, deferred links, folder settings, the registry and plug-in data,
 * in that order. State carries across passes: archive_ keeps the archive found (and downloaded)
 * once, decrypted_ the decrypted copy, and record_ the set's record, read once. Closing or Abandon
 * ends the run, and Forget deletes any decrypted archive.
 */
#include "restore/RestoreRun.h"

#include "app/Options.h"
#include "crypto/Container.h"
#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/PlainCopyWalk.h"
#include "engine/SourceList.h"
#include "engine/SpecialPackage.h"
#include "engine/WorkFileSweep.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/LocalLinks.h"
#include "files/SetManifest.h"
#include "files/SpaceRequired.h"
#include "files/fDestination.h"
#include "files/zip/ZipError.h"
#include "files/zip/ZipReader.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "platform/RegistryStore.h"
#include "restore/BackupLocation.h"
#include "restore/PluginRestore.h"
#include "sources/IORegistry.h"
#include "sources/SpecialItems.h"
#include "util/TextReplace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

// Shared by ArchivePath and RequireSet, so a missing archive and a missing plain set produce the
// same wording.
std::string NotThereText(const KBT& task, const std::string& path) {
    return "The backup of \"" + task.FGeneral.Name + "\" is not there: " + path +
           " cannot be found. Nothing was restored.";
}

// Files on optical media are read-only; their restored copies are not.
void ClearReadOnly(const std::string& path) {
    // stat follows links. The mode is cut to its permission bits and owner write is added, so 0444
    // becomes 0644. If stat fails, the mode is left alone.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

} // namespace

RestoreRun::RestoreRun(const TOptions* options) : OperationRun(options) {}

// Forget here also deletes a decrypted archive when the run ended without Closing or Abandon.
RestoreRun::~RestoreRun() {
    Forget();
}

bool RestoreRun::IsArchive(const KBT& task) const {
    return BackupLocation::IsArchive(task);
}

std::string RestoreRun::Destination(const KBT& task) const {
    return BackupLocation::Folder(task);
}

// The first folder that BackupLocation names for stack_ is the set's root.
std::string RestoreRun::SetRoot(const KBT& task) const {
    return BackupLocation::SetFolders(task, stack_).front();
}

// No separator is added between the two parts, so the temporary folder's own trailing slash joins
// them. For a task named Docs the result ends in "Docs.restore".
std::string RestoreRun::WorkingFolder(const KBT& task) const {
    return TemporaryFolder() + task.FGeneral.Name + ".restore";
}

bool RestoreRun::OnFtp(const KBT& task) const {
    return task.FDestination.rb == kFtpServer;
}

// The archive of the backup: the newest stacked one there is, downloaded
// first from an FTP server (with every volume of a split set).
std::string RestoreRun::ArchivePath(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    // Names are tried in the order given. When the first one is not used, a warning is kept for
    // the log.
    const std::vector<std::string> names = BackupLocation::ArchiveNames(task, stack_);
    if (OnFtp(task))
        bo.SetStatus(Msg("_DownloadingFile"));
    for (const std::string& name : names) {
        std::string path = ChildPath(Destination(task), name);
        if (OnFtp(task)) {
            path = ChildPath(DownloadFolder(task), name);
            if (!Download(bo, name, "", path))
                continue;
            // The last four characters (the archive's extension) are dropped. "Docs.zip" gives
            // volumes "Docs.z01" to "Docs.z09", then "Docs.z10" to "Docs.z99".
            const std::string stem = name.substr(0, name.size() - 4);
            for (int volume = 1; volume < 100; ++volume) {
                const std::string part =
                    stem + (volume < 10 ? ".z0" : ".z") + std::to_string(volume);
                // The first volume that fails to download ends the search, so an unsplit archive
                // costs one failed attempt.
                if (!Download(bo, part, "", ChildPath(DownloadFolder(task), part)))
                    break;
            }
        } else if (!IsRegularFile(path)) {
            continue;
        }
        // An older name stood in for the first one. The warning names the task's last stack.
        if (name != names.front())
            stackWarning_ =
                ReplaceAll(Msg("_LastStackNotFound"), "%s", task.FDestination.Stacks.back());
        return path;
    }
    // Reached only when no name worked. The error names the first (preferred) archive and, for
    // FTP, the server's last error.
    if (OnFtp(task))
        throw std::runtime_error("The backup of \"" + task.FGeneral.Name + "\" cannot be " +
                                 "downloaded: " + names.front() + " (" +
                                 DestinationEndpoint(task).FLastError + "). Nothing was restored.");
    throw std::runtime_error(NotThereText(task, ChildPath(Destination(task), names.front())));
}

void RestoreRun::AskPassword(TBO& bo) {
    const TAr& settings = bo.FBackup.Task().FDestination.Archive;
    // The stored password comes first. The host is asked only for AES or Zip security, only when
    // none is stored, and only when a host exists. A cancelled prompt becomes an empty password,
    // which OpenArchive then rejects.
    password_ = settings.FPassword;
    if ((settings.FSecurity == "AES" || settings.FSecurity == "Zip") && password_->empty() &&
        bo.Host())
        password_ = bo.Host()
                        ->AskPassword(bo.FBackup,
                                      settings.FSecurity == "AES" ? PasswordKind::Decryption
                                                                  : PasswordKind::ZipSecurity,
                                      Msg("_Password_required"))
                        .value_or("");
}

void RestoreRun::OpenArchive(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    // The size-only pass finds (or downloads) the archive. The real pass reuses that path through
    // archive_ instead of looking again.
    std::string path = archive_.empty() ? ArchivePath(bo) : archive_;
    archive_ = path;
    // Each pass reports it: the report lists the real pass's warnings.
    if (!stackWarning_.empty())
        task.Log().AddEntry(2, kLogWarning, stackWarning_);
    if (task.FDestination.Archive.FSecurity == "AES") {
        // Decryption happens once per run. The real pass reads the file the size-only pass
        // decrypted.
        if (decrypted_.empty()) {
            bo.SetStatus("Decrypting archive ...");
            // Decrypted into the temporary folder, never beside the backup.
            MakeFolders(WithoutTrailingSlash(TemporaryFolder()));
            const std::string output = TemporaryFolder() + task.FGeneral.ArchiveFolderName + ".zip";
            std::string error;
            try {
                error = DecryptArchiveTo(path, output, password_.value_or(""),
                                         [&](auto done, auto all) {
                                             bo.SetStatus("Decrypting archive ... " +
                                                          std::to_string(done * 100 / all) + " %");
                                             return !bo.IsStopRequested();
                                         });
            } catch (const ContainerStopped&) {
                throw std::runtime_error(Msg("_Aborted"));
            }
            // A non-empty text means decryption failed, and that text is what the user sees.
            if (!error.empty())
                throw std::runtime_error(error);
            decrypted_ = output;
        }
        path = decrypted_;
    }
    try {
        reader_ = std::make_unique<ZipReader>(path);
    } catch (const ZipError& error) {
        // Converted so callers catch one exception type for every failure to open.
        throw std::runtime_error(error.what());
    }
    // A wrong password is one error before anything is written, not one per file.
    for (const ZipMember& member : reader_->Members())
        if (member.Encrypted && !member.IsFolder()) {
            if (password_.value_or("").empty())
                throw std::runtime_error(
                    "No password for the encrypted archive " + path +
                    ": the task stores none and none was given (kelvobackup-cli: "
                    "--password-file FILE, KELVOBACKUP_PASSWORD or a terminal). Nothing was "
                    "restored.");
            if (!reader_->PasswordFits(member, password_.value_or("")))
                throw std::runtime_error("The password does not open the archive " + path +
                                         ". Nothing was restored.");
            break;
        }
}

FileFilter RestoreRun::Filter(const KBT& task) const {
    return TaskFileFilter(task.FSource, options_);
}

void RestoreRun::BeginSizeOnlyPass(TBO& bo) {
    Begin(bo);
}

// What both a whole restore and one of chosen entries start with.
void RestoreRun::Begin(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    // Drops any reader and decrypted file a previous run left before this run's state is built.
    Forget();
    stack_ = bo.FRestoreStack;
    if (OnFtp(task))
        ftpPassword_.Ask(bo);
    std::vector<std::string> folders;
    for (const auto& root : task.FSource.Folders)
        folders.push_back(root->FullName());
    targets_ = std::make_unique<RestoreTargets>(bo.FRestoreTarget, bo.FKeepFolders, folders);
    rule_ = std::make_unique<OverwriteRule>(bo);
    rule_->Reset();
    const TmGeneral& general = task.FGeneral;
    // With versioned collisions or a complementary task, an incremental set may lack folders, and
    // files already in place are left alone.
    skipUnchanged_ = general.ItemCollision == "version" || general.Complementary;
    realTarget_.clear();
    originalRoots_.clear();
    linkFree_.clear();
    folders_.clear();
    made_.clear();
    lastFolder_.clear();
    // The roots that ThroughLink measures from: each source folder, and the parent folder of each
    // single source file.
    for (const auto& folder : task.FSource.Folders)
        originalRoots_.push_back(WithoutTrailingSlash(folder->FullName()));
    for (const auto& file : task.FSource.Files)
        originalRoots_.push_back(ParentFolder(file->FullName()));
    if (!targets_->ToOriginalPlace()) {
        // A chosen target is made private and resolved once. Inside compares every write against
        // this resolved path.
        MakeFolders(targets_->Target(), kPrivateFolder);
        realTarget_ = RealPath(targets_->Target());
    }
    if (IsArchive(task))
        AskPassword(bo);
    // A killed restore left its half-written files where they were going.
    bo.SweepKilledRuns();
    if (!targets_->ToOriginalPlace())
        bo.CoverWorkFolder(targets_->Target());
    else
        for (const std::string& folder : originalRoots_)
            bo.CoverWorkFolder(folder);
}

void RestoreRun::PrepareRealPass(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    // The size-only pass also used the overwrite rule. Resetting it keeps that pass's choices out
    // of the real one.
    rule_->Reset();
    task.Log().AddEntry(2, kLogInfo, Msg("_CheckingDestRootDir"));
    if (IsArchive(task)) {
        task.Log().AddEntry(2, kLogStatus, Msg("_CheckingArch"));
        OpenArchive(bo);
        return;
    }
    task.Log().AddEntry(2, kLogStatus, Msg("_CheckingDestDir"));
    // root_ is set only here. RestoreFolders and the record checks depend on this pass having run
    // first.
    root_ = SetRoot(task);
    RequireSet(task, root_);
}

// A plain set that is gone is one error, not a silent empty restore.
void RestoreRun::RequireSet(const KBT& task, const std::string& root) const {
    // A remote set cannot be checked with IsDirectory, so for FTP its absence shows up only when
    // reading fails.
    if (OnFtp(task) || IsDirectory(root))
        return;
    throw std::runtime_error(NotThereText(task, root));
}

void RestoreRun::Work(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    // The size-only pass only measures and checks space. Nothing is written.
    if (bo.FPrescan) {
        if (IsArchive(task))
            MeasureArchive(bo);
        else
            Measure(bo);
        return;
    }
    if (IsArchive(task)) {
        RestoreMembers(bo);
    } else if (OnFtp(task)) {
        for (const auto& folder : task.FSource.Folders) {
            if (bo.IsStopRequested())
                return;
            bo.SetStatus(Msg("_ExtrFTPFolderInfo"));
            RestoreFtpTree(bo, WithoutTrailingSlash(folder->FullName()),
                           targets_->ForFolder(folder->FullName()));
        }
    } else {
        RestoreFolders(bo);
    }
    // Single files, links and folder settings follow the trees. Links come after every file, and
    // SettleFolders runs after the links.
    RestoreSingleFiles(bo);
    PutLinksBack(bo);
    SettleFolders();
    ImportRegistry(bo);
    RestorePlugins(bo);
    rule_->ReportKept();
    // Registry keys and plug-in data are restored without being counted as files.
    const bool otherData = task.FSource.Registry.Count() > 0 || !task.FSource.Plugins.empty();
    // This warning is given only for a finished, error-free run that wrote nothing and had no
    // registry or plug-in data to restore.
    if (bo.FFilesProcessed == 0 && bo.FFilesTransferred == 0 && !otherData && !bo.HasErrors() &&
        !bo.IsStopRequested())
        task.Log().AddEntry(2, kLogWarning,
                            "There was nothing to restore: the backup of \"" + task.FGeneral.Name +
                                "\" holds no files for the restore's masks.");
}

void RestoreRun::PutLinksBack(TBO& bo) {
    std::vector<PendingLink> links;
    // The swap empties links_, so a second call cannot put the same links again.
    links.swap(links_);
    for (const PendingLink& link : links) {
        if (bo.IsStopRequested())
            return;
        // A link that already points the same way is skipped, as is one the overwrite rule keeps.
        if (SameLink(link.Path, link.Text) || !rule_->MayReplace(link.Path))
            continue;
        if (PutLink(link.Path, link.Text, link.Modified))
            ++bo.FFilesTransferred;
        else
            bo.FBackup.Task().Log().AddEntry(2, kLogError,
                                             Msg("_NotCreatedDestFile") + link.Path + " (" +
                                                 std::strerror(errno) + ")");
    }
}

void RestoreRun::RequireSpace(TBO& bo, const std::string& target, int64_t bytes) {
    // Checked where the files will be written.
    if (bo.FBackup.Task().FDestination.rb != kOpticalDisc)
        CheckSpace(*bo.FSpaceRequired, kLocalFolder, target, bytes);
}

void RestoreRun::Measure(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    // The root is found here directly, because root_ is set only by the real pass.
    const std::string root = SetRoot(task);
    RequireSet(task, root);
    WalkScope scope;
    scope.Filter = Filter(task);
    PlainCopyWalk walk(bo, scope);
    for (const auto& folder : task.FSource.Folders) {
        if (bo.IsStopRequested())
            return;
        FolderMeasure measure;
        if (OnFtp(task))
            MeasureFtp(bo, WithoutTrailingSlash(folder->FullName()), measure.Bytes, measure.Files);
        else
            measure = walk.Measure(StoredPath(root, folder->FullName()), {});
        bo.FThread->FTotalSize += measure.Bytes;
        bo.FFilesProcessed += measure.Files;
        RequireSpace(bo, targets_->ForFolder(folder->FullName()), measure.Bytes);
    }
    for (const auto& item : task.FSource.Files) {
        if (OnFtp(task))
            break; // sizes known once they are downloaded
        // A special item is measured at its package's stored path. A stored file that is missing
        // adds nothing here; the real pass reports it.
        const std::string original =
            item->Special > 0 ? SpecialPackagePath(bo, *item) : item->FullName();
        const std::string stored = StoredPath(root, original);
        if (!IsRegularFile(stored))
            continue;
        bo.FThread->FTotalSize += FileSize(stored);
        ++bo.FFilesProcessed;
        RequireSpace(bo, targets_->ForFile(original), FileSize(stored));
    }
}

void RestoreRun::MeasureArchive(TBO& bo) {
    OpenArchive(bo);
    bo.SetStatus(Msg("_ExtractingArchiveInfo"));
    for (const ZipMember& member : reader_->Members()) {
        // Folders and plug-in data are not counted as files.
        if (member.IsFolder() || IsPlugInData(member.Name))
            continue;
        bo.FThread->FTotalSize += static_cast<int64_t>(member.Size);
        ++bo.FFilesProcessed;
        const std::string original = OriginalOfStored(member.Name);
        // A member with no original path still counts toward the total, but has no target to check
        // space on.
        if (!original.empty())
            RequireSpace(bo, targets_->ForMember(original), static_cast<int64_t>(member.Size));
    }
    reader_.reset(); // the real pass opens it again
}

// Whether writing target stays below the chosen folder: its nearest
// existing folder, links resolved, lies there.
bool RestoreRun::Inside(const std::string& target) const {
    // An empty realTarget_ means restoring in place, and then only links inside the original tree
    // are refused.
    if (realTarget_.empty())
        return !ThroughLink(target);
    std::string folder = ParentFolder(target), real = RealPath(folder);
    // Walks up to the nearest folder that exists. For a target of "/r/a/b/f" where "a" is missing,
    // "/r" is resolved.
    while (real.empty() && folder != "/") {
        folder = ParentFolder(folder);
        real = RealPath(folder);
    }
    // The "/" keeps a sibling such as "/rx" from matching the chosen "/r".
    return real == realTarget_ || real.rfind(realTarget_ + "/", 0) == 0;
}

// In the original places a folder of the backup must still be a folder: a
// link put in its place, by whoever may write there, would take the files
// elsewhere. Links at or above a source folder are the user's own paths.
bool RestoreRun::ThroughLink(const std::string& target) const {
    // Members of one folder come one after the other: it is looked at once.
    if (ParentFolder(target) == linkFree_)
        return false;
    std::string boundary;
    // The longest source root holding the target is the boundary; links at or above it are
    // allowed.
    for (const std::string& root : originalRoots_)
        if (AtOrBelow(target, root) && root.size() > boundary.size())
            boundary = root;
    if (boundary.empty())
        return false;
    // Only folders strictly below the boundary are checked with lstat, so a link there is seen and
    // not followed.
    for (std::string folder = ParentFolder(target); folder.size() > boundary.size();
         folder = ParentFolder(folder)) {
        struct stat info {};
        if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return true;
    }
    // Set only when the check finds no link, so a folder that held one is checked again next time.
    linkFree_ = ParentFolder(target);
    return false;
}

bool RestoreRun::Unchanged(const ListedEntry& stored, const std::string& target,
                           bool madeFolder) const {
    struct stat present {};
    // A target in a folder this restore just made, or a target that is missing, is never
    // unchanged.
    if (!skipUnchanged_ || madeFolder || ::stat(target.c_str(), &present) != 0)
        return false;
    // Sizes must match and times may differ by at most two seconds. Stored 1000 against present
    // 1002 counts as unchanged; 1003 does not.
    return stored.Size == present.st_size &&
           std::llabs(stored.Modified.tv_sec - present.st_mtim.tv_sec) <= 2;
}

void RestoreRun::RestoreFolders(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    for (const auto& folder : task.FSource.Folders) {
        if (bo.IsStopRequested())
            return;
        RestoreTree(bo, StoredPath(root_, folder->FullName()),
                    targets_->ForFolder(folder->FullName()), true);
        // Missing copies are reported after the tree, against the same target.
        ReportMissingCopies(bo, folder->FullName(), targets_->ForFolder(folder->FullName()));
    }
}

// The record the run that wrote the plain set left in it; empty when there
// is none, which the restore then says.
const std::vector<ManifestEntry>& RestoreRun::Record(TBO& bo) {
    // The record is read at most once per run, and a missing record is warned about once.
    if (record_)
        return *record_;
    KBT& task = bo.FBackup.Task();
    const std::string set = OnFtp(task) ? RemoteSet(task) : WithoutTrailingSlash(root_);
    record_ = OnFtp(task) ? FetchRecord(bo) : SetManifest::Read(set, RecordOf(task));
    // Without it a file the set lost or a damaged copy cannot be told.
    if (!record_ && task.FDestination.rb != kOpticalDisc)
        task.Log().AddEntry(2, kLogWarning,
                            "The set " + set +
                                " has no record of what its run wrote (a set of an older version, "
                                "or of a run that did not end well): a file missing from it or "
                                "changed in it cannot be told.");
    if (!record_)
        record_.emplace();
    return *record_;
}

// A copy of another size than its run wrote is damaged: it is put over
// nothing, and the restore names it. One of the size but another time may
// only be read by another driver of the medium: it is restored, and said.
bool RestoreRun::AsRecorded(TBO& bo, const std::string& stored, const std::string& target,
                            const ListedEntry* listed) {
    const std::string set = WithoutTrailingSlash(root_);
    // Only files below the set are checked. The set folder itself, and paths outside it, pass.
    if (!AtOrBelow(stored, set) || stored.size() == set.size())
        return true;
    // The record keys paths relative to the set: "/b/set/x/f" is looked up as "x/f".
    const ManifestEntry* kept = SetManifest::Find(Record(bo), stored.substr(set.size() + 1));
    struct stat info {};
    // The listing's facts stand in for lstat when they are given.
    if (listed) {
        info.st_size = listed->Size;
        info.st_mtim = listed->Modified;
    }
    if (!kept || (!listed && ::lstat(stored.c_str(), &info) != 0))
        return true; // not recorded, or gone: told by the restore of it
    // Nanoseconds since the epoch: 5 s and 250 ns give 5000000250, in the same form as the record.
    const int64_t modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    if (info.st_size == kept->Size) {
        if (modified != kept->ModifiedNs)
            bo.FBackup.Task().Log().AddEntry(2, kLogWarning,
                                             "The copy " + stored +
                                                 " has another time than its run wrote: it was "
                                                 "changed since, or its medium shows times "
                                                 "otherwise.");
        return true;
    }
    bo.FBackup.Task().Log().AddEntry(2, kLogError,
                                     Msg("_NotCreatedDestFile") + target + " (its copy " + stored +
                                         " is " + std::to_string(info.st_size) +
                                         " bytes; its run wrote " + std::to_string(kept->Size) +
                                         ")");
    return false;
}

// The content hash the set's record keeps for a stored file; empty when none.
std::string RestoreRun::RecordedHash(TBO& bo, const std::string& stored) {
    // Uses the same relative-path lookup as AsRecorded.
    const std::string set = WithoutTrailingSlash(root_);
    if (!AtOrBelow(stored, set) || stored.size() == set.size())
        return {};
    const ManifestEntry* kept = SetManifest::Find(Record(bo), stored.substr(set.size() + 1));
    return kept ? kept->Hash : std::string();
}

// Files the run that wrote the set recorded below an original folder and
// that are gone from the set were not restored: errors, never a success.
void RestoreRun::ReportMissingCopies(TBO& bo, const std::string& original,
                                     const std::string& target) {
    KBT& task = bo.FBackup.Task();
    const std::string set = WithoutTrailingSlash(root_);
    if (bo.IsStopRequested())
        return;
    const std::vector<ManifestEntry>& record = Record(bo);
    const std::string stored = WithoutTrailingSlash(StoredPath(root_, original));
    // Set "/b/set" and stored "/b/set/home/u/Docs" give "home/u/Docs/". When stored is the set
    // itself, the prefix is empty and the whole record is checked.
    const std::string below = stored.size() > set.size() ? stored.substr(set.size() + 1) + "/" : "";
    const FileFilter filter = Filter(task);
    // lower_bound needs the record sorted by Path. Entries under the prefix then follow one
    // another until the first that does not start with it.
    auto entry = std::lower_bound(
        record.begin(), record.end(), below,
        [](const ManifestEntry& kept, const std::string& path) { return kept.Path < path; });
    for (; entry != record.end() && entry->Path.starts_with(below); ++entry) {
        struct stat info {};
        // Names the masks reject were never meant to be restored, and copies that are still
        // present are fine.
        if (!filter.Accepts(NameOfPath(entry->Path)) ||
            ::lstat((set + "/" + entry->Path).c_str(), &info) == 0)
            continue;
        task.Log().AddEntry(
            2, kLogError,
            Msg("_NotCreatedDestFile") + target + "/" + entry->Path.substr(below.size()) +
                " (its copy is missing from the backup: " + set + "/" + entry->Path + ")");
    }
}

void RestoreRun::RestoreTree(TBO& bo, const std::string& stored, const std::string& target,
                             bool top) {
    KBT& task = bo.FBackup.Task();
    std::vector<ListedEntry> entries;
    // LinkRule::Keep lists a link as a link, so it is not followed into.
    if (!ListFolder(stored, entries, nullptr, LinkRule::Keep)) {
        // An incremental set holds only what changed: a source folder may be
        // absent from it.
        if (!top || !skipUnchanged_)
            task.Log().AddEntry(2, kLogError,
                                "The backup holds no copy of " + target + ": " + stored +
                                    " cannot be read (" + std::strerror(errno) + ")");
        return;
    }
    // For "target/.", ParentFolder gives target itself, so the folder being made is what gets
    // checked.
    if (!Inside(target + "/.")) {
        task.Log().AddEntry(4, kLogWarning, Msg("_UnsafeNameSkipped") + target);
        return;
    }
    // Checked before MakeFolder, as afterwards the folder always exists.
    const bool made = !IsDirectory(target);
    if (!MakeFolder(bo, target))
        return;
    // A folder the restore makes is as private as the one it stood for.
    if (made)
        KeepFolderMode(stored, target);
    const FileFilter filter = Filter(task);
    // What a set keeps at its top beside a root stored there is not data.
    const bool setTop = top && stored == WithoutTrailingSlash(root_);
    for (const ListedEntry& entry : entries) {
        if (bo.IsStopRequested())
            return;
        // The set's task file, registry export, plug-in folder and record sit beside the data only
        // at the set's top.
        if (setTop && (entry.Name == task.FGeneral.Name + ".kbt" || entry.Name == "Registry.reg" ||
                       entry.Name == "Plug" || SetManifest::IsRecord(entry.Name, RecordOf(task))))
            continue;
        const std::string from = ChildPath(stored, entry.Name), to = ChildPath(target, entry.Name);
        // Folders are entered before the masks are applied, so the masks filter file names only.
        if (entry.Folder) {
            RestoreTree(bo, from, to, false);
            continue;
        }
        if (!filter.Accepts(entry.Name))
            continue;
        bo.SetStatus(Msg("_ProcessingFile") + to);
        bo.Refresh();
        if (entry.Link) {
            if (const std::optional<std::string> text = ReadLink(from))
                links_.push_back({to, *text, entry.Modified});
            else
                task.Log().AddEntry(2, kLogError,
                                    Msg("_NotCreatedDestFile") + to +
                                        " (source: " + std::strerror(errno) + ")");
            continue;
        }
        // A damaged copy is skipped, and so is an unchanged target. The expected hash applies to
        // this one copy and is cleared at once.
        if (AsRecorded(bo, from, to, &entry) && !Unchanged(entry, to, made)) {
            ExpectCopyHash(RecordedHash(bo, from));
            const IncomingFile listed{entry.Size, entry.Modified.tv_sec};
            Put(bo, from, to, &listed);
            ExpectCopyHash({});
        }
    }
}

// A file put in place by the overwrite rule, counted when it was written.
bool RestoreRun::Put(TBO& bo, const std::string& from, const std::string& target,
                     const IncomingFile* listed) {
    // A file the overwrite rule keeps is neither written nor counted.
    if (!rule_->Copy(from, target, listed))
        return false;
    ++bo.FFilesTransferred;
    // Only copies from an optical disc are made writable.
    if (bo.FBackup.Task().FDestination.rb == kOpticalDisc)
        ClearReadOnly(target);
    return true;
}

void RestoreRun::RestoreSingleFiles(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    for (const auto& item : task.FSource.Files) {
        if (bo.IsStopRequested())
            return;
        if (item->Special > 0) {
            const ZipMember* member =
                reader_ ? reader_->Find(SpecialPackagePath(bo, *item).substr(1)) : nullptr;
            RestoreSpecial(bo, *item, member);
            continue;
        }
        // In an archive restore, plain single files came back with the other members; only special
        // items are handled here.
        if (reader_)
            continue; // archive members came back with the others
        const std::string original = item->FullName();
        const std::string target = targets_->ForFile(original);
        bo.SetStatus((OnFtp(task) ? "Downloading file: " : "Restoring file: ") + item->Name());
        bo.Refresh();
        // A target outside the chosen folder, or one reached through a link, is skipped without a
        // log entry.
        if (!Inside(target))
            continue;
        if (OnFtp(task))
            Fetch(bo, original, target, SnapshotTime(task, original));
        else
            Put(bo, StoredPath(root_, original), target);
    }
}

// A mail-client package comes back to the program folder and is applied.
void RestoreRun::RestoreSpecial(TBO& bo, TFis& item, const ZipMember* member) {
    const std::string package = SpecialPackagePath(bo, item);
    bo.SetStatus("Restoring file: " + item.Name());
    bo.Refresh();
    bool restored = false;
    // The package comes from the archive member, an FTP download or the plain set. In an archive
    // that lacks the member, nothing is restored.
    if (member)
        restored = ExtractMember(bo, *member, package, "Restoring file: " + item.Name());
    else if (!reader_ && OnFtp(bo.FBackup.Task()))
        restored = Fetch(bo, package, package, 0);
    else if (!reader_)
        restored = Put(bo, StoredPath(root_, package), package);
    if (!restored)
        return;
    // Applied only after the package was actually restored.
    ApplySpecial(item, package, SpecialPlaces::Current(TheRegistry()));
    CleanupSpecial(item, package);
}

void RestoreRun::ImportRegistry(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (task.FSource.Registry.Count() == 0 || bo.IsStopRequested())
        return;
    bo.SetStatus(Msg("_ProcessingReg"));
    // The plain set's export, replaced below for an archive or FTP.
    std::string file = ChildPath(root_, "Registry.reg");
    try {
        // The export goes into every backup the task's masks let it into.
        const bool expected = Filter(task).Accepts("Registry.reg");
        if (reader_) {
            const ZipMember* member = reader_->Find("Registry.reg");
            if (!member && expected)
                throw std::runtime_error("The registry keys cannot be restored: Registry.reg is "
                                         "missing from " +
                                         archive_);
            if (!member)
                return;
            MakeFolders(WorkingFolder(task));
            file = ChildPath(WorkingFolder(task), "Registry.reg");
            reader_->Extract(*member, file, password_.value_or(""));
        } else if (OnFtp(task)) {
            file = ChildPath(DownloadFolder(task), "Registry.reg");
            if (!Download(bo, "Registry.reg", RemoteSet(task), file))
                throw std::runtime_error("The registry keys cannot be downloaded: " +
                                         DestinationEndpoint(task).FLastError);
        } else if (!IsRegularFile(file)) {
            if (expected)
                throw std::runtime_error("The registry keys cannot be restored: " + file +
                                         " is missing.");
            return;
        }
        task.Log().AddEntry(2, kLogInfo, Msg("_Import_Registry") + file);
        TIORegistry(TheRegistry()).Import(file);
    } catch (const std::exception& error) {
        // A failed import is logged and counted, and the run goes on to the plug-ins.
        task.Log().AddEntry(2, kLogError, error.what());
        ++bo.FErrorCount;
    }
    // The extracted export is removed before the plug-ins use the working folder.
    if (reader_)
        RemoveTree(WorkingFolder(task));
}

void RestoreRun::RestorePlugins(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (task.FSource.Plugins.empty() || bo.IsStopRequested())
        return;
    // Plug-in data can be restored from an FTP archive, but not from a plain FTP set.
    if (OnFtp(task) && !reader_) {
        task.Log().AddEntry(2, kLogWarning, Msg("_PlugNotFromFtp"));
        return;
    }
    PluginSource source;
    source.Root = reader_ ? ChildPath(WorkingFolder(task), "Plug-data") : root_;
    source.Archive = reader_.get();
    source.Password = password_.value_or("");
    source.Rule = rule_.get();
    PluginRestore(bo, source, TheRegistry()).Restore();
    if (reader_)
        RemoveTree(WorkingFolder(task));
}

void RestoreRun::Closing(TBO& bo) {
    // Counted only for a run that closes. Abandon leaves the count alone.
    ++bo.FBackup.Task().FGeneral.rCount; // stored with the task's next save
    Forget();
    Cleanup(bo);
}

void RestoreRun::Abandon(TBO& bo) {
    Forget();
    Cleanup(bo);
}

void RestoreRun::Cleanup(TBO& bo) {
    ftpPassword_.Forget(bo);
    // Downloads belong to this run alone. archive_ and stackWarning_ are cleared so the next run
    // looks for the archive afresh.
    RemoveTree(DownloadFolder(bo.FBackup.Task()));
    archive_.clear();
    stackWarning_.clear();
}

// A decrypted archive never stays behind: the container is the backup.
void RestoreRun::Forget() {
    // The reader is dropped before the decrypted file it may read is unlinked.
    reader_.reset();
    if (!decrypted_.empty())
        ::unlink(decrypted_.c_str());
    decrypted_.clear();
}

} // namespace kelvo
