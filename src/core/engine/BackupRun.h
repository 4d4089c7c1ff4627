#pragma once

#include "engine/DiscBurn.h"
#include "engine/FtpPassword.h"
#include "engine/ItemMerge.h"
#include "engine/OperationRun.h"
#include "engine/PlainCopyWalk.h"
#include "engine/PluginBackup.h"
#include "files/SetManifest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class ArchiveBackup;
class KBT;
class TFis;
class TfDestination;

// A backup to plain copies: the set folder and its history, the folder
// roots and single files measured, then copied or uploaded, the task-file
// copy, the differential deletion and the purge of old stacked sets.
class BackupRun : public OperationRun {
public:
    explicit BackupRun(const TOptions* options);
    ~BackupRun() override;

protected:
    void BeginSizeOnlyPass(TBO& bo) override;
    void Starting(TBO& bo) override;
    void PrepareRealPass(TBO& bo) override;
    void Work(TBO& bo) override;
    void Closing(TBO& bo) override;
    void Abandon(TBO& bo) override;

private:
    bool OnFtp(const KBT& task) const;
    // Whether the task keeps stacked sets (a disc keeps its sessions instead).
    static bool Stacking(const KBT& task);
    void TellUnsent(KBT& task);
    std::vector<std::string> UnlistedOnServer(KBT& task);
    // Sets a killed run completed but could not list yet join the list.
    void ListUnlistedSets(TBO& bo);
    bool OnDisc(const KBT& task) const;
    void BurnPlainCopies(TBO& bo);
    TfDestination& Destination(KBT& task);
    WalkScope Scope(const KBT& task) const;
    std::string NewStack(TBO& bo) const;
    void CopyTaskFile(TBO& bo);
    // After a run that was killed: its work files go.
    void SweepWorkFiles(TBO& bo);
    // Each source folder that cannot be read is an error; a run that can
    // read no source at all, or an archive that would lack a folder, raises.
    void CheckSources(TBO& bo);
    void MeasureRoots(TBO& bo);
    // The plan of a root from the size-only pass when it still holds, else
    // one made now.
    PlanFolder& PlanOf(const KBT& task, PlainCopyWalk& walk, const std::string& source,
                       const std::string& target);
    void DropEarlierRecord();
    void MeasureFile(TBO& bo, TFis& item);
    void BackUpRoots(TBO& bo);
    void CopySingleFiles(TBO& bo);
    ItemCopy CopySingleFile(TBO& bo, PlainCopyWalk& walk, TFis& item, const std::string& source);
    void UploadSingleFiles(TBO& bo);
    void BackUpRegistry(TBO& bo);
    // Where the chosen plug-ins' data goes in this run.
    PluginTarget Plugins(TBO& bo);
    bool SpaceChecked(const KBT& task) const;
    void RequireSpace(TBO& bo, int64_t bytes);
    bool SpaceFits(TBO& bo, int64_t bytes) const;
    void Purge(TBO& bo);
    // The new stacked set, filled under a work name: named by rename when the
    // run completed it (rename answers why it could not), else dropped.
    void CompleteNewSet(TBO& bo, const std::string& name,
                        const std::function<std::string()>& rename,
                        const std::function<void()>& drop);
    // Gives the new stacked set its name once it is complete; a stopped or
    // failed one goes, with its entry.
    void RecordPlainSet(TBO& bo);
    // The run's copy hashes below a set folder, by path below it.
    CopyHashes HashesBelow(const TBO& bo, const std::string& set) const;
    std::string PlainSetFolder(const TBO& bo) const;
    void WarnUnprotected(TBO& bo);
    void BeginRemoteRecord(KBT& task);
    void RecordRemoteSet(TBO& bo);
    static void RecordNotWritten(KBT& task, const std::string& why);
    void CompleteWorkSet(TBO& bo);
    // The new stacked set of plain copies on FTP, filled under a work name:
    // named when complete, else removed from the server and the stack list.
    void CompleteRemoteSet(TBO& bo);
    void DropRemoteSet(TBO& bo);
    // Takes the set this run began off the stack list.
    void DropNewStack(KBT& task);
    void RestoreItemCollision(TBO& bo);

    std::string destination_;             // the folder in use: D, or the set folder F
    std::string setFolder_;               // F; below the remote base folder for FTP: A or A S
    std::string newStack_;                // the stacked set this run makes, if any
    std::vector<std::string> unreadable_; // source folders the run cannot read
    std::string workSet_;                 // the new stacked set while it is filled
    std::string remoteSet_;               // FTP: the new stacked set's name, once complete
    std::vector<ManifestEntry> uploaded_; // FTP: what the run put into its plain set
    std::string earlierRecord_; // the set's record, put aside while the run changes the set
    // The size-only pass's plans of the folder roots, carried out by the
    // real pass; those it carried out as planned tell the record the set.
    struct RootPlan {
        std::string Source, Target; // no target: the set was not looked at
        CopyRule Rule = CopyRule::Every;
        std::unique_ptr<PlanFolder> Plan;
    };
    std::vector<RootPlan> plans_;
    PlannedFolders planned_;
    FtpPassword ftpPassword_;                // an answer is for this run, not for the task file
    std::unique_ptr<ArchiveBackup> archive_; // the run builds an archive
    std::unique_ptr<DiscBurn> disc_;         // the writer of a run to CD/DVD
};

} // namespace kelvo
