#pragma once

#include "engine/FtpPassword.h"
#include "engine/Masks.h"
#include "engine/OperationRun.h"
#include "files/FolderListing.h"
#include "files/SetManifest.h"
#include "restore/OverwriteRule.h"
#include "restore/RestoreTargets.h"

#include "util/DateTime.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kelvo {

class KBT;
class TFis;
class ZipReader;
struct ZipMember;

// A restore: the backup located (the plain set, the newest stacked one, the
// archive or the container), measured and checked for space, then its
// folders, archive members and single files put back by the overwrite rule,
// the registry imported and the plug-ins' data restored.
// An entry chosen in a backup's contents: an original path, and whether it
// is one of the task's source folders.
struct ChosenEntry {
    std::string Path;
    bool Folder = false;
};

class RestoreRun : public OperationRun {
public:
    explicit RestoreRun(const TOptions* options);
    ~RestoreRun() override;

    // Restores just the entries, in the caller's thread, and ends the run
    // with its report. No space check, registry import or plug-in restore.
    void RestoreChosen(TBO& bo, const std::vector<ChosenEntry>& entries);

protected:
    void BeginSizeOnlyPass(TBO& bo) override;
    void PrepareRealPass(TBO& bo) override;
    void Work(TBO& bo) override;
    void Closing(TBO& bo) override;
    void Abandon(TBO& bo) override;

private:
    bool IsArchive(const KBT& task) const;
    std::string Destination(const KBT& task) const;
    std::string SetRoot(const KBT& task) const;
    void RequireSet(const KBT& task, const std::string& root) const;
    std::string ArchivePath(TBO& bo);
    bool Download(TBO& bo, const std::string& name, const std::string& folder,
                  const std::string& local);
    std::string DownloadFolder(const KBT& task) const;
    bool OnFtp(const KBT& task) const;
    std::string RemoteSet(const KBT& task) const;
    void MeasureFtp(TBO& bo, const std::string& folder, int64_t& bytes, int64_t& files);
    void RestoreFtpTree(TBO& bo, const std::string& folder, const std::string& target);
    bool Fetch(TBO& bo, const std::string& original, const std::string& target, TDateTime time);
    std::optional<std::vector<ManifestEntry>> FetchRecord(TBO& bo);
    bool FetchedAsRecorded(TBO& bo, const std::string& original, const std::string& local,
                           const std::string& target);
    TDateTime SnapshotTime(const KBT& task, const std::string& path) const;
    void AskPassword(TBO& bo);
    void OpenArchive(TBO& bo);
    FileFilter Filter(const KBT& task) const;
    void Measure(TBO& bo);
    void MeasureArchive(TBO& bo);
    void RequireSpace(TBO& bo, const std::string& target, int64_t bytes);
    void RestoreFolders(TBO& bo);
    void RestoreTree(TBO& bo, const std::string& stored, const std::string& target, bool top);
    void ReportMissingCopies(TBO& bo, const std::string& original, const std::string& target);
    const std::vector<ManifestEntry>& Record(TBO& bo);
    // listed: the stored file's facts from a listing of its folder.
    bool AsRecorded(TBO& bo, const std::string& stored, const std::string& target,
                    const ListedEntry* listed = nullptr);
    std::string RecordedHash(TBO& bo, const std::string& stored);
    void RestoreMembers(TBO& bo);
    void RestoreMember(TBO& bo, const ZipMember& member);
    // A member put at target: a link after everything else, a file as the
    // overwrite rule lets it.
    void PutMember(TBO& bo, const ZipMember& member, const std::string& target,
                   const std::string& status);
    bool Put(TBO& bo, const std::string& from, const std::string& target,
             const IncomingFile* listed = nullptr);
    // Symbolic links come back after everything else, so that no file of
    // the restore is written through a link it made.
    void PutLinksBack(TBO& bo);
    bool ExtractMember(TBO& bo, const ZipMember& member, const std::string& target,
                       const std::string& status);
    void RestoreFolderMember(TBO& bo, const ZipMember& member);
    void PutFolderMember(TBO& bo, const ZipMember& member, const std::string& target);
    void SettleFolders();
    bool MakeFolder(TBO& bo, const std::string& folder);
    void RestoreSingleFiles(TBO& bo);
    void RestoreSpecial(TBO& bo, TFis& item, const ZipMember* member);
    void ImportRegistry(TBO& bo);
    void RestorePlugins(TBO& bo);
    // stored is as its folder's listing says; a target in a folder the
    // restore made has nothing there yet.
    bool Unchanged(const ListedEntry& stored, const std::string& target, bool madeFolder) const;
    bool Inside(const std::string& target) const;
    bool ThroughLink(const std::string& target) const;
    std::string WorkingFolder(const KBT& task) const;
    void Forget();
    void Cleanup(TBO& bo);
    void Begin(TBO& bo);
    int64_t ChosenSize(TBO& bo, const ChosenEntry& entry);
    void RestoreEntry(TBO& bo, const ChosenEntry& entry);

    std::unique_ptr<RestoreTargets> targets_;
    std::unique_ptr<OverwriteRule> rule_;
    std::unique_ptr<ZipReader> reader_;
    std::string root_;                                 // the plain set's folder
    std::optional<std::vector<ManifestEntry>> record_; // what its run recorded, once read
    std::string archive_;                              // the archive read by this run
    std::string stackWarning_; // an older stacked archive stands in for the newest
    std::string decrypted_;    // a container's archive, made for this run
    std::optional<std::string> password_;
    FtpPassword ftpPassword_;
    bool skipUnchanged_ = false;
    std::string realTarget_;                 // the chosen folder as the system resolves it
    std::vector<std::string> originalRoots_; // restoring in place: the source folders
    mutable std::string linkFree_;           // the folder ThroughLink last found no link in
    std::optional<std::string> stack_;       // the stacked set chosen; none: the newest
    struct PendingLink {
        std::string Path, Text;
        timespec Modified{};
    };
    std::vector<PendingLink> links_;
    struct SettledFolder {
        std::string Path;
        std::optional<mode_t> Mode;
        timespec Modified{};
    };
    std::vector<SettledFolder> folders_; // folder members put back
    std::set<std::string> made_;         // folders this restore made
    std::string lastFolder_;             // made or found by the last MakeFolder
};

} // namespace kelvo
