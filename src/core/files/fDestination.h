#pragma once

#include "files/Connection.h"
#include "files/Endpoint.h"
#include "files/ftp/FtpListing.h"

#include <functional>
#include <memory>

namespace kelvo {

class FtpClient;
struct FtpError;
struct ManifestEntry;

// What a failed connection to an FTP server tells the user: "Cannot connect
// to FTP (reason)", a refused login in the program's words.
std::string FtpConnectFailure(const FtpError& error);

// The endpoint of the destination root: a removable disk (kind 0), a local
// folder (1), a LAN share (2) reached where it is mounted, or the staging
// folder of a disc (4, for the existence queries). Connection failures raise
// errors with the user-visible text; file operations answer false or 0.
class TfDestination : public TfEndpoint {
public:
    explicit TfDestination(TFD* owner = nullptr);
    ~TfDestination() override;

    std::shared_ptr<TConnection> FFtpSettings;
    std::unique_ptr<FtpClient> FFtp; // kind 3, one control connection for the run
    int64_t FUnsent = -1;            // files not sent since the server was given up; -1: none yet
    std::string FCurrentDir, FHomeDir;
    std::string FLastError; // why the last upload failed: "source: ..." or "destination: ..."

    void SetKind(int kind);
    bool Connect();
    bool Disconnect();
    bool MakeDir(const std::string& path, const std::string& folder = {});
    // Bytes written (1 for an empty stream), 0 on failure. The file appears
    // only complete; an earlier one stays until then.
    int64_t Write(TStream& stream, const std::string& path);
    // Local kinds: the same with the target named in an open folder.
    int64_t WriteAt(TStream& stream, int folder, const std::string& name);
    bool FileExists(const std::string& path);
    bool DirectoryExists(const std::string& path);
    bool RemoveDir(const std::string& path);
    bool DeleteFile(const std::string& path);
    std::unique_ptr<TStream> OpenRead(const std::string& path);

    // FTP: whole files for delivery and restore. A task file (".kbt") with
    // an empty folder goes to the base folder.
    // Counts one transferred file, except a task file to the base folder.
    bool UploadFile(const std::string& localPath, const std::string& folder);
    // FTP: a local file into the base folder (or the folder below it) under
    // its own name, counted.
    bool UploadToBase(const std::string& localPath, const std::string& folder = {},
                      bool counted = true);
    // FTP: while into is set, each counted upload below that folder of the
    // base is noted there (its path below the folder, its size and the
    // local file's time): the record of a set the run fills.
    void RecordUploads(const std::string& folder, std::vector<ManifestEntry>* into);
    // FTP: why the server was given up in this connection (it stopped
    // answering); empty while it answers.
    std::string StallText() const;
    // A file that did not reach the server: once the server was given up,
    // the first such file is named by the caller (false), those after it
    // are only counted (true), for one error at the end.
    bool CountUnsent();
    // The files counted since, once: the count starts anew.
    int64_t TakeUnsent();
    // FTP: removes a folder below the base folder with everything in it.
    bool RemoveBaseFolder(const std::string& folder);
    // FTP: deletes a file of the base folder; a missing one is no error.
    bool DeleteInBase(const std::string& name);
    // FTP: a set of files replaced together. Each local file goes into the
    // base folder under its name with the work mark, counted; once all are
    // there each takes its name; what was staged and not placed is dropped.
    bool StageInBase(const std::string& localPath);
    bool PlaceStagedInBase(const std::string& name);
    void DropStagedInBase(const std::string& name);
    // FTP: renames a file or folder of the base folder; false, with
    // FLastError, when the server refuses.
    bool RenameInBase(const std::string& from, const std::string& to);
    // FTP: the names of the files in the base folder, and of its folders too
    // with folders.
    std::vector<std::string> FilesInBase(bool folders = false);
    // FTP: the entries of the base folder; none when it cannot be listed.
    std::vector<FtpItem> ItemsInBase();
    // The work files of uploads that never ended: at the top of the base
    // folder those whose names begin with prefix, and every one below the
    // base folder's sub-folder set (when given). Answers how many went.
    size_t RemoveWorkInBase(const std::string& prefix, const std::string& set);
    // FTP: a file of the base folder (or its sub-folder) to a local path;
    // false with the reason in FLastError.
    bool DownloadFile(const std::string& remotePath, const std::string& localPath,
                      const std::string& folder);
    // FTP: fills the root's flat lists from the folders below the base;
    // passes decides the masks (name, whether it is a folder).
    using MaskTest = std::function<bool(const std::string& name, bool folder)>;
    void ListTree(TDir& root, const MaskTest& passes);
    // FTP: the remote path of a path below the base folder ("" for the base
    // itself, else "/" and the names).
    std::string InBase(const std::string& relative) const;
    // The remote form of a local path: "\" as "/", without ":".
    static std::string RemotePath(std::string path);

private:
    void ConnectFtp();
    bool UploadHere(const std::string& localPath, const std::string& name, bool counted,
                    bool stage = false);
    std::string FtpBase() const;
    std::string InHome(const std::string& path) const;
    bool RemoveRemote(const std::string& folder);
    // Whether the server's listing of its folder no longer names path.
    bool RemoteGone(const std::string& path);
    size_t RemoveRemoteWork(const std::string& folder, const std::string& prefix, bool below);
    void ListFolder(TDir& root, const std::string& relative, const std::string& parent,
                    const MaskTest& passes);
    // The task's destination type, which decides what kind 1 must find.
    int DestinationType() const;
    bool FileSystemKind() const { return IsLocal() || FKind == kOpticalDisc; }
    void NoteUpload(const std::string& localPath, const std::string& remote, int64_t bytes,
                    const std::string& hash);

    std::string recordedFolder_;
    std::vector<ManifestEntry>* recorded_ = nullptr;
};

} // namespace kelvo
