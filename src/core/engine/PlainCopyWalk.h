#pragma once

#include "engine/CopyPlan.h"
#include "engine/Masks.h"
#include "files/FolderListing.h"
#include "util/SharedWork.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
class TBO;
class TfDestination;
class TfSource;

// The warning for a source entry that is not backed up (a FIFO, a socket,
// a device, a dangling link...).
std::string SkippedText(const std::string& path, const std::string& reason);
// Takes out the links planted on the way from base down to path, each told
// as a warning in the task's log: the backup is never written through them.
// Answers whether there was any.
bool ClearLinksBelow(KBT& task, const std::string& base, const std::string& path);
// Whether a file's name can go to an FTP server; an error in the task's log
// when it cannot.
bool UploadableName(KBT& task, const std::string& path);

// Which files a plain-copy run writes again.
enum class CopyRule {
    Every,   // every accepted file
    Changed, // missing copies, other sizes, or times more than 2 seconds apart
};

// What the walk of a run's folder roots knows about the run.
struct WalkScope {
    FileFilter Filter;
    CopyRule Rule = CopyRule::Every;
    int DestinationType = 1;
    // Symbolic links are kept as links (a folder or disk that holds them, or
    // an archive); else they are followed to their files.
    bool KeepLinks = false;
    // Folders never walked into: the destination lies below a source root
    // there, and copying the backup into itself would grow it run by run.
    std::vector<std::string> Skipped;
};

// What the size-only pass learns about one folder root.
struct FolderMeasure {
    int64_t Files = 0, Bytes = 0;
    int64_t Required = 0; // what writing the copies will take on the destination
};

// The folder walk of plain-copy backups: measuring in the size-only pass,
// copying or uploading in the real one, and the differential deletion.
class PlainCopyWalk {
public:
    PlainCopyWalk(TBO& bo, WalkScope scope) : bo_(bo), scope_(std::move(scope)) {}

    // The accepted files below source; target is the folder their copies go
    // to (empty for a new set, where nothing exists yet).
    FolderMeasure Measure(const std::string& source, const std::string& target);
    // Copies what the rule asks for from below source into target.
    void Copy(TfSource& from, TfDestination& to, const std::string& source,
              const std::string& target);
    // What copying source into target will do, from one listing of each
    // side (target empty: the set is not looked at, every file is written),
    // summed into measure.
    std::unique_ptr<PlanFolder> Plan(const std::string& source, const std::string& target,
                                     FolderMeasure& measure);
    // Carries out a plan; with kept set, the entries then tell what the set
    // holds where its folders were listed, with the hashes of the copies
    // written (else the hashes go to the run's).
    void KeepInPlan(bool kept) { keptInPlan_ = kept; }
    void Execute(TfSource& from, TfDestination& to, const std::string& source,
                 const std::string& target, PlanFolder& plan);
    // Calls each for every accepted file below source (its folder and name),
    // the status showing the text of statusKey and the file.
    // folder, when given, is called for every folder before its entries.
    using FileAction = std::function<void(const std::string& folder, const std::string& name)>;
    using FolderAction = std::function<void(const std::string& folder)>;
    // link, when given, is called for each symbolic link instead (a link
    // then stays a link); without it links are followed to their files.
    void Visit(const std::string& source, const std::string& statusKey, const FileAction& each,
               const FolderAction& folder = {}, const FileAction& link = {});
    // Uploads every accepted file below source with the remote set folder.
    void Upload(TfDestination& to, const std::string& source, const std::string& remoteFolder);
    // Deletes from target what no longer exists in source, counting it; the
    // kept names at the top of target belong to the set itself.
    void DeleteVanished(TfDestination& to, const std::string& source, const std::string& target,
                        const std::vector<std::string>& kept = {});

    // Whether the copy at target must be written for the source file.
    bool NeedsCopy(const ListedEntry& source, const std::string& target) const;
    // Copies one file; a failure is a warning, or the end of the run when it
    // came from a stop. Answers whether the copy was written.
    bool CopyFile(TfSource& from, TfDestination& to, const std::string& source,
                  const std::string& target);

private:
    struct PlanStep {
        PlanFolder* Plan = nullptr;
        std::string Source, Target; // no target: the set is not looked at
    };
    // Takes folders to plan until none are left, on one of the planning threads.
    void PlanSteps(SharedWork<PlanStep>& work, FolderMeasure& measure);
    void PlanEntries(const PlanStep& step, const std::vector<ListedEntry>& originals,
                     const std::vector<ListedEntry>& copies, FolderMeasure& measure,
                     std::vector<PlanStep>& pending);
    // A source file's entry: written, or its copy kept.
    PlannedEntry PlanFile(const ListedEntry& original, const ListedEntry* copy,
                          FolderMeasure& measure) const;
    // One planned file or link carried out in the open folders.
    void ExecuteFile(TfSource& from, TfDestination& to, int originals, int folder,
                     const std::string& source, const std::string& target, PlannedEntry& entry,
                     PlanFolder& plan);
    // The facts of a copy just written, for the record.
    void TakeFacts(int folder, const std::string& copy, PlannedEntry& entry, PlanFolder& plan);
    void Warn(const std::string& folder, int error) const;
    // Counts a copy that was written; else a warning, or the end of the run
    // when the failure came from a stop.
    bool Copied(int64_t written, const std::string& target, PlannedEntry* entry = nullptr);
    bool Skipped(const std::string& folder) const;
    // The entries of a source folder, with an error when it cannot be read
    // and a warning for each entry left out.
    bool ListSource(const std::string& folder, std::vector<ListedEntry>& entries,
                    LinkRule links = LinkRule::Follow) const;
    // A warning for each entry a listing left out.
    void TellLeftOut(const std::string& folder, const std::vector<LeftOutEntry>& leftOut) const;
    // Whether the destination's file system holds symbolic links as links.
    bool LinksHeld() const;
    // A link that stays a link in the copy; its target's folder is made.
    void CopyLink(TfSource& from, TfDestination& to, const std::string& source,
                  const std::string& target, const ListedEntry& entry);
    // Once a run: the destination gets what links point to, not the links.
    void TellLinksFollowed(const std::string& path) const;
    void ShowFile(const std::string& path);
    // An upload that failed: an error with the server's answer, or the end
    // of the run when it came from a stop.
    void UploadFailed(TfDestination& to, const std::string& path);
    void CountRemoved(const std::string& folder);

    TBO& bo_;
    WalkScope scope_;
    bool keptInPlan_ = false;
};

} // namespace kelvo
