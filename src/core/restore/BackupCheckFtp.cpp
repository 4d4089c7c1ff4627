#include "restore/BackupChecker.h"

#include "engine/SourceList.h"
#include "files/fDestination.h"
#include "restore/BackupLocation.h"
#include "restore/StoredSets.h"
#include "task/KBT.h"

#include <cstdio>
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

} // namespace

void BackupChecker::FtpSet(const StoredSet& set) {
    if (!BackupLocation::IsArchive(task_)) {
        Problem(Shown(task_, set.Name), "plain copies on an FTP server cannot be verified yet");
        return;
    }
    TfDestination& server = DestinationEndpoint(task_);
    auto& settings = task_.FDestination.Folder.Endpoint.Ftp;
    const std::string stored = settings ? settings->Pass : std::string();
    // A password the task keeps none of is used for this check only.
    if (settings && stored.empty() && request_.AskPassword) {
        if (!ftpPassword_)
            ftpPassword_ = request_.AskPassword(PasswordKind::FtpLogin).value_or("");
        settings->Pass = *ftpPassword_;
    }
    if (server.Connect())
        FtpArchive(set.Name);
    else
        Problem(Shown(task_, set.Name), "the server cannot be reached: " + server.FLastError);
    server.Disconnect();
    if (settings)
        settings->Pass = stored;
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
    const std::string stem = name.substr(0, name.size() - 4);
    for (int volume = 1; volume < 100; ++volume) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".z%02d", volume);
        if (!server.DownloadFile(stem + suffix, WorkFile(stem + suffix), ""))
            break;
        fetched.push_back(WorkFile(stem + suffix));
    }
    if (task_.FDestination.Archive.FSecurity == "AES")
        Container(local, Shown(task_, name));
    else
        Archive(local, Shown(task_, name), Password(PasswordKind::ZipSecurity));
    for (const std::string& file : fetched)
        ::unlink(file.c_str());
}

} // namespace kelvo
