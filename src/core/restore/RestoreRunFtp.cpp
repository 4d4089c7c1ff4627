#include "restore/RestoreRun.h"

#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/SourceList.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/fDestination.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "util/ContentHash.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

// A restore from an FTP server: its files are downloaded to a folder of the
// run and put in place from there.

std::string RestoreRun::RemoteSet(const KBT& task) const {
    return NameOfPath(SetRoot(task));
}

std::string RestoreRun::DownloadFolder(const KBT& task) const {
    return TemporaryFolder() + task.FGeneral.Name + ".download";
}

bool RestoreRun::Download(TBO& bo, const std::string& name, const std::string& folder,
                          const std::string& local) {
    MakeFolders(ParentFolder(local));
    TfDestination& from = DestinationEndpoint(bo.FBackup.Task());
    const int64_t before = bo.FFilesTransferred;
    const bool done = from.DownloadFile(name, local, folder);
    bo.FFilesTransferred = before; // counted when the file reaches its place
    return done;
}

void RestoreRun::MeasureFtp(TBO& bo, const std::string& folder, int64_t& bytes, int64_t& files) {
    std::vector<TFTPNodeObject> entries;
    bo.FBackup.Task().ListSnapshotFolder(folder, entries);
    const FileFilter filter = Filter(bo.FBackup.Task());
    for (const TFTPNodeObject& entry : entries) {
        if (entry.folder) {
            MeasureFtp(bo, WithoutTrailingSlash(entry.path), bytes, files);
        } else if (filter.Accepts(entry.name)) {
            bytes += entry.size;
            ++files;
        }
    }
}

// A folder of plain copies on an FTP server, as the task file recorded it.
void RestoreRun::RestoreFtpTree(TBO& bo, const std::string& folder, const std::string& target) {
    KBT& task = bo.FBackup.Task();
    std::vector<TFTPNodeObject> entries;
    task.ListSnapshotFolder(folder, entries);
    if (!Inside(target + "/."))
        return;
    MakeFolders(target, kPrivateFolder);
    const FileFilter filter = Filter(task);
    for (const TFTPNodeObject& entry : entries) {
        if (bo.IsStopRequested())
            return;
        // Listed names are not trusted: a name is one part of a path.
        if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
            entry.name.find('/') != std::string::npos) {
            task.Log().AddEntry(4, kLogWarning, Msg("_UnsafeNameSkipped") + entry.name);
            continue;
        }
        const std::string original = ChildPath(folder, entry.name);
        const std::string to = ChildPath(target, entry.name);
        if (entry.folder) {
            RestoreFtpTree(bo, original, to);
        } else if (filter.Accepts(entry.name)) {
            bo.SetStatus("Downloading file: " + entry.name);
            bo.Refresh();
            Fetch(bo, original, to, entry.date);
        }
    }
}

// The time the task file's listing recorded for a file; 0 when none.
TDateTime RestoreRun::SnapshotTime(const KBT& task, const std::string& path) const {
    std::vector<TFTPNodeObject> entries;
    task.ListSnapshotFolder(ParentFolder(path), entries);
    for (const TFTPNodeObject& entry : entries)
        if (!entry.folder && entry.name == NameOfPath(path))
            return entry.date;
    return 0;
}

// The record the run left in the set on the server; none when there is none.
std::optional<std::vector<ManifestEntry>> RestoreRun::FetchRecord(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    const std::string local = ChildPath(DownloadFolder(task), "record");
    const RecordNames names = RecordOf(task);
    if (!Download(bo, SetManifest::FileName(names.Set), RemoteSet(task), local) &&
        !Download(bo, SetManifest::FileName(names.Task), RemoteSet(task), local))
        return std::nullopt;
    const auto record = SetManifest::Parse(ReadWholeFile(local).value_or(""));
    ::unlink(local.c_str());
    return record;
}

// A download of another size than the run wrote is a damaged or newer copy
// of a run that did not end: put over nothing, and named.
bool RestoreRun::FetchedAsRecorded(TBO& bo, const std::string& original, const std::string& local,
                                   const std::string& target) {
    const ManifestEntry* kept = SetManifest::Find(Record(bo), original.substr(1));
    const int64_t size = FileSize(local);
    if (!kept || (size == kept->Size && (kept->Hash.empty() || HashOfFile(local) == kept->Hash)))
        return true;
    const std::string why = size != kept->Size
                                ? "its copy on the server is " + std::to_string(size) +
                                      " bytes; its run wrote " + std::to_string(kept->Size)
                                : std::string(kOtherBytes);
    bo.FBackup.Task().Log().AddEntry(2, kLogError,
                                     Msg("_NotCreatedDestFile") + target + " (" + why + ")");
    return false;
}

// Downloads the copy of an original path and puts it in place by the
// overwrite rule, with the time the listing recorded when it has one.
bool RestoreRun::Fetch(TBO& bo, const std::string& original, const std::string& target,
                       TDateTime time) {
    KBT& task = bo.FBackup.Task();
    const std::string local = ChildPath(DownloadFolder(task), "file");
    if (!Download(bo, original.substr(1), RemoteSet(task), local)) {
        if (!bo.IsStopRequested())
            task.Log().AddEntry(2, kLogError,
                                Msg("_NotCreatedDestFile") + target + " (" +
                                    DestinationEndpoint(task).FLastError + ")");
        return false;
    }
    if (!FetchedAsRecorded(bo, original, local, target)) {
        ::unlink(local.c_str());
        return false;
    }
    // A server keeps no file's permissions: the restored file is private,
    // as the original may have been.
    ::chmod(local.c_str(), 0600);
    if (time != 0) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(SystemFromDateTime(time));
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, local.c_str(), times, 0);
    }
    const bool copied = Put(bo, local, target);
    ::unlink(local.c_str());
    return copied;
}

} // namespace kelvo
