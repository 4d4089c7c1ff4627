#include "restore/BackupChecker.h"

#include "app/Options.h"
#include "engine/BackupSet.h"
#include "engine/SourceList.h"
#include "files/EndpointHost.h"
#include "files/LocalFiles.h"
#include "files/SetManifest.h"
#include "files/fDestination.h"
#include "files/ftp/FtpClient.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "restore/BackupLocation.h"
#include "restore/StoredSets.h"
#include "task/KBT.h"
#include "util/ContentHash.h"

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace kelvo {

namespace {

// Where a file of the backup is on the server, as a person reads it.
std::string Shown(const KBT& task, const std::string& name) {
    const auto& ftp = task.FDestination.Folder.Endpoint.Ftp;
    if (!ftp)
        return name;
    std::string folder = ftp->InitDir;
    if (folder.empty() || folder.front() != '/')
        folder.insert(0, "/");
    if (folder.back() != '/')
        folder += '/';
    return "ftp://" + ftp->Host + ":" + std::to_string(ftp->Port) + folder + name;
}

// The check's side of the server's endpoint: how long the options let a
// transfer make no progress, and a stop asked for while it waits.
class CheckHost : public EndpointHost {
public:
    CheckHost(int64_t stall, std::function<bool()> stopped)
        : stall_(stall), stopped_(std::move(stopped)) {}
    // Only the stop and the stall time matter to a check; the other notifications are ignored.
    void Transferred(int64_t) override {}
    void FileTransferred() override {}
    void RefreshRow() override {}
    void AddDiscFile(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    bool StopRequested() const override { return stopped_(); }
    int64_t StallSeconds() const override { return stall_; }

private:
    int64_t stall_;
    std::function<bool()> stopped_;
};

// Whether the server stopped answering: then nothing more is asked of it.
bool GaveUp(const TfDestination& server) {
    // True only when there is an FTP connection and it reports a stall.
    return server.FFtp && !server.FFtp->Stalled().empty();
}

} // namespace

void BackupChecker::FtpSet(const StoredSet& set) {
    TfDestination& server = DestinationEndpoint(task_);
    auto& settings = task_.FDestination.Folder.Endpoint.Ftp;
    const std::string stored = settings ? settings->Pass : std::string();
    // A password the task keeps none of is used for this check only.
    if (settings && stored.empty() && request_.AskPassword) {
        if (!ftpPassword_)
            ftpPassword_ = request_.AskPassword(PasswordKind::FtpLogin).value_or("");
        settings->Pass = *ftpPassword_;
    }
    // Sixty seconds when no options are given or their timeout is not positive.
    const int64_t stall = request_.Options && request_.Options->StallTimeout > 0
                              ? request_.Options->StallTimeout
                              : 60;
    // Asked while a transfer waits: it calls Progress with the bytes read so far, so a stop is
    // noticed mid-transfer, and latches Stopped as Count does.
    CheckHost host(stall, [this] {
        if (!result_.Stopped && request_.Progress && !request_.Progress(read_))
            result_.Stopped = true;
        return result_.Stopped;
    });
    // The task's own host is put back after the disconnect below.
    EndpointHost* const runHost = task_.RunHost;
    task_.RunHost = &host;
    // A server that cannot be reached is one problem for the set.
    if (!server.Connect())
        Problem(Shown(task_, set.Name), "the server cannot be reached: " + server.FLastError);
    else if (BackupLocation::IsArchive(task_))
        FtpArchive(set.Name);
    else
        FtpPlain(set.Name);
    server.Disconnect();
    task_.RunHost = runHost;
    if (settings)
        settings->Pass = stored;
}

// Plain copies: each file the run's record lists is fetched into the work
// folder, its size compared with the record's.
void BackupChecker::FtpPlain(const std::string& set) {
    TfDestination& server = DestinationEndpoint(task_);
    const RecordNames names = RecordOf(task_);
    const std::string local = WorkFile(SetManifest::FileName(names.Set));
    std::optional<std::vector<ManifestEntry>> record;
    // The set's record name is tried first, then the task's; either lands in the same local file,
    // which is deleted after parsing.
    if (server.DownloadFile(SetManifest::FileName(names.Set), local, set) ||
        server.DownloadFile(SetManifest::FileName(names.Task), local, set))
        record = SetManifest::Parse(ReadWholeFile(local).value_or(""));
    ::unlink(local.c_str());
    if (!record) {
        // Unlike a local set, a set without a record leaves no list of files to fetch.
        Problem(Shown(task_, set), kNoRecord);
        return;
    }
    int64_t bytes = 0;
    for (const ManifestEntry& kept : *record) {
        if (result_.Stopped)
            return;
        const std::string shown = Shown(task_, set + "/" + kept.Path);
        // Every file goes into the same work file, which is deleted once the file is checked.
        const std::string copy = WorkFile("fetched");
        if (!server.DownloadFile(kept.Path, copy, set)) {
            // Kept before the reconnect below can overwrite the error.
            const std::string why = server.FLastError;
            if (result_.Stopped)
                return;
            // A server that went away fails every file after: one problem.
            if (GaveUp(server)) {
                Problem(Shown(task_, set), why);
                return;
            }
            // A reconnect tells a failing file from a lost server: only when it fails does the set
            // end with one problem.
            server.Disconnect();
            if (!server.Connect()) {
                Problem(Shown(task_, set), "the server stopped answering: " + why);
                return;
            }
            Problem(shown, "cannot be fetched: " + why);
            continue;
        }
        // The size comes from the fetched copy, and bytes sums what was fetched.
        const int64_t size = FileSize(copy);
        bytes += size;
        // A size mismatch is reported alone; the hash is compared only when the size is right.
        if (size != kept.Size)
            Problem(shown, "is " + std::to_string(size) + " bytes; the run wrote " +
                               std::to_string(kept.Size));
        else if (!kept.Hash.empty())
            CompareBytes(shown, &kept, size, HashOfFile(copy).value_or(""));
        // The source is compared only when the sizes match.
        if (size == kept.Size && AgainstSource(kept.Path))
            CompareWithSource("/" + kept.Path, copy, &kept, shown);
        ::unlink(copy.c_str());
        // Counted after the copy is gone; a false answer sets Stopped, which ends the loop at the
        // next file.
        Count(static_cast<size_t>(size));
    }
    result_.Checked.push_back(Shown(task_, set) + ": " + std::to_string(record->size()) +
                              " files, " + std::to_string(bytes) + " bytes fetched" +
                              HashNote(record));
    NewInSource(
        [&](const std::string& path) { return SetManifest::Find(*record, path) != nullptr; });
}

// The archive and its volumes are fetched into the work folder and read
// there as any other.
void BackupChecker::FtpArchive(const std::string& name) {
    TfDestination& server = DestinationEndpoint(task_);
    const std::string local = WorkFile(name);
    std::vector<std::string> fetched;
    if (!server.DownloadFile(name, local, "")) {
        Problem(Shown(task_, name), "cannot be fetched: " + server.FLastError);
        return;
    }
    fetched.push_back(local);
    // Volumes ".z01" to ".z99", named after the archive without its last four characters, are
    // fetched until the first one that is missing.
    const std::string stem = name.substr(0, name.size() - 4);
    for (int volume = 1; volume < 100; ++volume) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".z%02d", volume);
        if (!server.DownloadFile(stem + suffix, WorkFile(stem + suffix), ""))
            break;
        fetched.push_back(WorkFile(stem + suffix));
    }
    // Decrypted or tested in the work folder exactly as a local archive would be.
    if (task_.FDestination.Archive.FSecurity == "AES")
        Container(local, Shown(task_, name));
    else
        Archive(local, Shown(task_, name), Password(PasswordKind::ZipSecurity));
    // The archive and every fetched volume are removed after the check.
    for (const std::string& file : fetched)
        ::unlink(file.c_str());
}

} // namespace kelvo
