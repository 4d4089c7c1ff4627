#include "engine/BackupRun.h"

#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/UnprotectedCopies.h"
#include "files/SetManifest.h"
#include "files/fDestination.h"
#include "log/LogEntry.h"
#include "platform/FileIO.h"
#include "task/KBT.h"
#include "util/PathText.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kelvo {

// What a run leaves beside its set for a later check: the record of a plain
// set, on a disk or on a server, and the word on backups left in the clear.

// Encryption turned on leaves the earlier backups as they were: the user
// learns where the data is still in the clear.
void BackupRun::WarnUnprotected(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (!archive_ || OnFtp(task) || OnDisc(task) || bo.IsStopRequested() || bo.HasErrors())
        return;
    for (const std::string& path :
         UnprotectedCopies(bo.FOriginalDestDir, task.FGeneral.ArchiveFolderName,
                           task.FDestination.Archive.FSecurity))
        task.Log().AddEntry(2, kLogWarning,
                            "The earlier backup " + path +
                                " is not encrypted: whoever has its medium can read it. Delete "
                                "it once the encrypted backup is enough.");
}

std::string BackupRun::PlainSetFolder(const TBO& bo) const {
    return workSet_.empty()
               ? ChildPath(bo.FOriginalDestDir, bo.FBackup.Task().FGeneral.ArchiveFolderName)
               : workSet_;
}

CopyHashes BackupRun::HashesBelow(const TBO& bo, const std::string& set) const {
    CopyHashes hashes;
    for (const auto& [path, hash] : bo.FCopyHashes)
        if (path.size() > set.size() + 1 && AtOrBelow(path, set))
            hashes.emplace(path.substr(set.size() + 1), hash);
    return hashes;
}

void BackupRun::RecordPlainSet(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    if (archive_ || OnDisc(task))
        return;
    if (OnFtp(task)) {
        RecordRemoteSet(bo);
        return;
    }
    // The set's files as the run leaves them, for a later check; a set the
    // run did not complete (a killed run took it away at its start) keeps no
    // record that would vouch for it.
    const std::string set = PlainSetFolder(bo);
    if (bo.IsStopRequested() || bo.HasErrors())
        SetManifest::Remove(set, RecordOf(task));
    else if (!SetManifest::Write(set, RecordOf(task), HashesBelow(bo, set), earlierRecord_,
                                 &planned_))
        RecordNotWritten(task, std::strerror(errno));
    DropEarlierRecord();
    planned_.Clear();
    plans_.clear();
}

// On a server the record lists what the run uploaded into the set. The
// earlier one goes before the first upload: a run that does not end well,
// killed ones too, leaves none that would vouch for the set it changed.
void BackupRun::BeginRemoteRecord(KBT& task) {
    TfDestination& to = Destination(task);
    const RecordNames names = RecordOf(task);
    const std::string record = setFolder_ + "/" + SetManifest::FileName(names.Set);
    if (names.Task != names.Set) // one of an earlier version would vouch for the set too
        to.DeleteInBase(setFolder_ + "/" + SetManifest::FileName(names.Task));
    if (!to.DeleteInBase(record))
        task.Log().AddEntry(2, kLogWarning,
                            "The earlier record " + record +
                                " of the set cannot be removed from the server: until this run "
                                "ends well, verify may vouch for files it changes");
    uploaded_.clear();
    to.RecordUploads(setFolder_, &uploaded_);
}

void BackupRun::RecordRemoteSet(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    TfDestination& to = Destination(task);
    to.RecordUploads({}, nullptr);
    std::vector<ManifestEntry> uploaded = std::move(uploaded_);
    uploaded_.clear();
    if (bo.IsStopRequested() || bo.HasErrors())
        return;
    const std::string local = TemporaryFolder() + SetManifest::FileName(RecordOf(task).Set);
    const bool sent = WriteScratchFile(local, SetManifest::Text(std::move(uploaded))) &&
                      to.UploadToBase(local, setFolder_, false);
    ::unlink(local.c_str());
    if (!sent)
        RecordNotWritten(task, to.FLastError.empty() ? "not uploaded" : to.FLastError);
}

void BackupRun::RecordNotWritten(KBT& task, const std::string& why) {
    task.Log().AddEntry(2, kLogWarning,
                        "The record of the set for its check could not be written: " + why);
}

} // namespace kelvo
