/*
 * Serves a run's destination root, which is either a file system reached directly, a mounted LAN
 * share, or an FTP server over one FtpClient connection. Connect checks or opens the target once
 * and caches that in FConnected; every operation calls it first. FTP paths are resolved against
 * the login folder (InHome) or the configured base folder (InBase, FtpBase). MakeDir leaves
 * FCurrentDir at the folder it built, and UploadHere writes there, so a MakeDir must come before
 * each upload. Staged uploads go under a work name and are later renamed over the real name or
 * deleted, and removals are judged by listing the server afterwards.
 */
#include "files/fDestination.h"

#include "files/FolderListing.h"
#include "util/ContentHash.h"
#include "util/WorkName.h"

#include "files/LocalFiles.h"
#include "files/SetManifest.h"
#include "files/TaskLink.h"
#include "files/ftp/FtpClient.h"
#include "log/DebugTrace.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"

#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

TfDestination::TfDestination(TFD* owner) : TfEndpoint(6, owner) {}

TfDestination::~TfDestination() = default;

// Clears FConnected so the next Connect checks the new kind afresh; an existing TNetConnection is
// kept and reused.
void TfDestination::SetKind(int kind) {
    FKind = kind;
    if (kind == kLanFolder && !FNetConnection)
        FNetConnection = std::make_unique<TNetConnection>();
    FConnected = false;
}

// Drops every ':' and turns each '\' into '/': "C:\a\b" gives "C/a/b".
std::string TfDestination::RemotePath(std::string path) {
    std::string out;
    for (char c : path)
        if (c != ':')
            out += c == '\\' ? '/' : c;
    return out;
}

// Without settings a default TConnection is used. On an FtpError the half-built client is dropped
// before the user-facing error is thrown, so FFtp is null after a failed connect.
void TfDestination::ConnectFtp() {
    const TConnection settings = FFtpSettings ? *FFtpSettings : TConnection{};
    EndpointHost* host = Host();
    const auto status = [&](const std::string& text) {
        if (host)
            host->ConnectionStatus(FLogChannel, text);
    };
    try {
        status("Connecting to " + settings.Host + ":" + std::to_string(settings.Port) + " ...");
        FFtp = std::make_unique<FtpClient>(settings);
        // The unsent count starts anew with each connection.
        FUnsent = -1;
        if (host) {
            FFtp->SetStallTimeout(static_cast<long>(host->StallSeconds()));
            // The client polls this to stop a transfer once the host asks to stop.
            FFtp->SetCancel([host] { return host->StopRequested(); });
        }
        FFtp->Connect();
        // The login folder becomes the home that InHome and FtpBase resolve against, and the
        // starting current folder.
        FHomeDir = FFtp->EntryPath();
        FCurrentDir = FHomeDir;
        status("Connected to " + settings.Host + " as " + settings.UserName + ", in " + FHomeDir);
    } catch (const FtpError& error) {
        FFtp.reset();
        DebugTrace(Msg("_fSourceConnect") + " " + error.what());
        throw std::runtime_error(FtpConnectFailure(error));
    }
}

// One error code is replaced by the message table's text and any other keeps the error's own text;
// a reason "timeout\r\n" ends as "(timeout)".
std::string FtpConnectFailure(const FtpError& error) {
    std::string reason = error.Code == 67 ? Msg("_LoginIncorrect") : std::string(error.what());
    // One line: the reason's own line break would split the parentheses.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    return Msg("_CannotConnectFtp") + " (" + reason + ")";
}

std::string TfDestination::FtpBase() const {
    // Without settings the base is worked out with an empty InitDir.
    return FtpBasePath(FHomeDir, FFtpSettings ? FFtpSettings->InitDir : "");
}

// The path is always taken below home, even when it starts with '/': home "/h" and "\x\y.txt" give
// "/h/x/y.txt", and home "/" with "/x" gives "/x". An empty path gives home itself.
std::string TfDestination::InHome(const std::string& path) const {
    const std::string remote = RemotePath(path);
    if (remote.empty())
        return FHomeDir;
    return (FHomeDir == "/" ? "" : FHomeDir) + (remote.front() == '/' ? "" : "/") + remote;
}

// relative is expected to start with '/', as ListFolder builds it: base "/data" with "/sets" gives
// "/data/sets". A base of "/" is emptied to avoid "//", and with an empty relative it comes back
// as "/".
std::string TfDestination::InBase(const std::string& relative) const {
    std::string base = FtpBase();
    if (base == "/")
        base.clear();
    return relative.empty() && base.empty() ? "/" : base + relative;
}

int TfDestination::DestinationType() const {
    // The owner's task decides when there is one; otherwise the endpoint's own kind does.
    if (FOwner && FOwner->FTask)
        return static_cast<int>(FOwner->FTask->DestinationKind());
    return FKind;
}

bool TfDestination::Connect() {
    if (FConnected)
        return true;
    // Local folders need no setup. Only a removable or optical destination type is checked for a
    // mount.
    if (FKind == kRemovableDisk || FKind == kLocalFolder || FKind == kOpticalDisc) {
        const int type = DestinationType();
        // A removable disk or disc must be there: the folder lies on a mounted
        // file system of its own, not on the root file system.
        if (type == kRemovableDisk || type == kOpticalDisc) {
            const std::string mount = MountPointOf(FOwner ? FOwner->FullName() : "");
            if (mount.empty() || mount == "/") {
                Log(1, kLogError, Msg("_DriveNotAccessible"));
                throw std::runtime_error(Msg("_DriveNotAccessible"));
            }
        }
    } else if (FKind == kLanFolder) {
        // With no share name set, the owner's full name is used.
        if (FRemoteName.empty() && FOwner)
            FRemoteName = FOwner->FullName();
        // ConnectShare answers an empty string on success and the reason otherwise.
        const std::string failure = ConnectShare();
        if (!failure.empty()) {
            const std::string text = Msg("_LANFolderNotAccessible") + ": (" + failure + ")";
            Log(1, kLogError, text);
            throw std::runtime_error(text);
        }
    } else if (FKind == kFtpServer) {
        ConnectFtp();
    } else {
        // Any other kind is not an error here: the caller gets false and nothing is thrown.
        return false;
    }
    FConnected = true;
    return true;
}

bool TfDestination::Disconnect() {
    // The FTP client is dropped whether or not FConnected is set.
    if (FFtp) {
        FFtp.reset();
        if (EndpointHost* host = Host())
            host->ConnectionStatus(FLogChannel,
                                   "Disconnected from " + (FFtpSettings ? FFtpSettings->Host : ""));
    }
    if (FConnected && FKind == kLanFolder && FNetConnection) {
        try {
            // A failure to release the share is ignored; Disconnect always answers true.
            FNetConnection->Disconnect(false);
        } catch (const std::exception&) {
        }
    }
    FConnected = false;
    return true;
}

bool TfDestination::MakeDir(const std::string& path, const std::string& folder) {
    if (!Connect())
        return false;
    if (FKind == kFtpServer) {
        // The base, the folder below it, then each level of path; MKD only
        // where a level is missing, which the server tells by refusing.
        std::vector<std::string> levels;
        // Example: base "/data", folder "set1", path "a\b" give levels "/data", "/data/set1",
        // "/data/set1/a", "/data/set1/a/b", and FCurrentDir ends at the last one. A base of "/" is
        // not listed itself.
        std::string at = FtpBase();
        if (!at.empty() && at != "/")
            levels.push_back(at);
        for (const std::string& part : {RemotePath(folder), RemotePath(path)}) {
            size_t start = 0;
            while (start < part.size()) {
                const size_t end = std::min(part.find('/', start), part.size());
                // Empty pieces from doubled or trailing slashes are skipped.
                if (end > start) {
                    at += (at.empty() || at.back() != '/' ? "/" : "") +
                          part.substr(start, end - start);
                    levels.push_back(at);
                }
                start = end + 1;
            }
        }
        try {
            // A failure here is swallowed and true is still answered, and FCurrentDir is set
            // anyway; a later upload into the folder reports the problem.
            FFtp->MakeFolders(levels);
        } catch (const FtpError&) {
        }
        FCurrentDir = at;
        return true;
    }
    if (!IsLocal())
        return false;
    DebugTrace(Msg("_localMakeDir"));
    // For file-system kinds only path is made; folder is not used.
    return IsDirectory(path) || MakeFolders(path);
}

int64_t TfDestination::Write(TStream& stream, const std::string& path) {
    if (!Connect())
        return 0;
    if (FKind != kFtpServer)
        return IsLocal() ? WriteLocal(stream, path, 0, "_DestTransferComplete") : 0;
    // FBytesToGo sizes the progress for the chunks the upload reports.
    FBytesToGo = stream.Size();
    BeginProgress();
    try {
        FFtp->UploadReplacing(stream, InHome(path), [this](size_t bytes) { ProgressChunk(bytes); });
    } catch (const FtpError& error) {
        // EndProgress runs on both the failure and the success path so every BeginProgress is
        // closed.
        EndProgress("_DestTransferComplete");
        DebugTrace(error.what());
        return 0;
    }
    EndProgress("_DestTransferComplete");
    // An empty file answers 1 so that success is never read as the 0 of failure.
    return stream.Size() > 0 ? stream.Size() : 1;
}

int64_t TfDestination::WriteAt(TStream& stream, int folder, const std::string& name) {
    if (!Connect() || !IsLocal())
        return 0;
    return WriteLocalAt(stream, folder, name, 0, "_DestTransferComplete");
}

bool TfDestination::FileExists(const std::string& path) {
    if (FKind == kFtpServer) {
        if (!Connect())
            return false;
        // "/h/a/b.txt" is looked up as "b.txt" in "/h/a"; "/x" is looked up in "/". Only a
        // non-folder of exactly that name counts, and a listing failure answers false.
        const std::string remote = InHome(path);
        const size_t slash = remote.rfind('/');
        const std::string folder = slash == 0 ? "/" : remote.substr(0, slash);
        const std::string name = remote.substr(slash + 1);
        try {
            for (const FtpItem& item : FFtp->List(folder))
                if (!item.IsFolder && item.Name == name)
                    return true;
        } catch (const FtpError&) {
        }
        return false;
    }
    // FileSystemKind is tested first, so other kinds answer false without connecting.
    return FileSystemKind() && Connect() && IsRegularFile(path);
}

bool TfDestination::DirectoryExists(const std::string& path) {
    // Only kinds FileSystemKind accepts are checked; the rest answer false without connecting.
    return FileSystemKind() && Connect() && IsDirectory(path);
}

bool TfDestination::RemoveDir(const std::string& path) {
    if (!Connect())
        return false;
    if (FKind == kFtpServer)
        return RemoveRemote(InHome(path));
    return IsLocal() && RemoveTree(path);
}

// Files first, then the subfolders depth-first, then the folder; a refusal
// is no reason to stop, and the answer is whether the folder is gone. The
// listing is untrusted: its names never hold "/" or "..".
bool TfDestination::RemoveRemote(const std::string& folder) {
    std::vector<FtpItem> items;
    try {
        items = FFtp->List(folder);
    } catch (const FtpError&) {
        // A folder that cannot be listed may already be absent, so the listing of its parent
        // decides.
        return RemoteGone(folder);
    }
    for (const FtpItem& item : items) {
        const std::string child = folder + "/" + item.Name;
        if (item.IsFolder) {
            // The result is not needed here: the final check on this folder covers what is left
            // below it.
            RemoveRemote(child);
            continue;
        }
        try {
            FFtp->Delete(child);
        } catch (const FtpError&) {
        }
    }
    try {
        FFtp->RemoveFolder(folder); // a refusal is no error of the command: the listing tells
    } catch (const FtpError&) {
    }
    return RemoteGone(folder);
}

bool TfDestination::RemoteGone(const std::string& path) {
    // "/data/x" is looked up as "x" in "/data"; "x" with no slash and "/x" are both looked up in
    // "/".
    const size_t slash = path.rfind('/');
    const std::string parent =
        slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    try {
        for (const FtpItem& item : FFtp->List(parent))
            if (item.Name == name)
                return false;
        return true;
    } catch (const FtpError&) {
        // No folder to list, or a server that does not answer: the
        // folder above tells which.
        return parent != "/" && RemoteGone(parent);
    }
}

bool TfDestination::DeleteFile(const std::string& path) {
    // Always true, even when the connection or the delete fails.
    if (!Connect())
        return true;
    if (FKind == kFtpServer) {
        try {
            FFtp->Delete(InHome(path));
        } catch (const FtpError&) {
        }
    } else if (IsLocal()) {
        ::unlink(path.c_str());
    }
    return true;
}

std::unique_ptr<TStream> TfDestination::OpenRead(const std::string& path) {
    if (!Connect())
        return nullptr;
    if (FKind == kFtpServer) {
        try {
            // The whole remote file is read into memory.
            return std::make_unique<MemoryStream>(FFtp->Download(InHome(path)));
        } catch (const FtpError&) {
            return nullptr;
        }
    }
    return IsLocal() ? FileReadStream::Open(path) : nullptr;
}

bool TfDestination::UploadFile(const std::string& localPath, const std::string& folder) {
    if (!Connect() || FKind != kFtpServer)
        return false;
    const size_t slash = localPath.rfind('/');
    const std::string name = slash == std::string::npos ? localPath : localPath.substr(slash + 1);
    // ".kbt" alone is too short to count; "job.kbt" counts.
    const bool taskFile = name.size() > 4 && name.compare(name.size() - 4, 4, ".kbt") == 0;
    if (taskFile && folder.empty())
        MakeDir("", "");
    else
        MakeDir(slash == std::string::npos ? "" : localPath.substr(0, slash), folder);
    return UploadHere(localPath, name, !(taskFile && folder.empty()));
}

bool TfDestination::UploadToBase(const std::string& localPath, const std::string& folder,
                                 bool counted) {
    if (!Connect() || FKind != kFtpServer)
        return false;
    // This leaves FCurrentDir at the base, or at the folder below it, for UploadHere.
    MakeDir("", folder);
    const size_t slash = localPath.rfind('/');
    return UploadHere(
        localPath, slash == std::string::npos ? localPath : localPath.substr(slash + 1), counted);
}

// The vector is not owned. It must outlive the recording, and passing nullptr stops recording.
void TfDestination::RecordUploads(const std::string& folder, std::vector<ManifestEntry>* into) {
    recordedFolder_ = folder;
    recorded_ = into;
}

void TfDestination::NoteUpload(const std::string& localPath, const std::string& remote,
                               int64_t bytes, const std::string& hash) {
    // Base "/data" and folder "set1" give "/data/set1/"; a remote "/data/set1/a/b.txt" is noted as
    // "a/b.txt", and any remote outside that prefix is not noted.
    const std::string below = InBase("/" + RemotePath(recordedFolder_)) + "/";
    if (remote.compare(0, below.size(), below) != 0)
        return;
    struct stat info {};
    // The local file's modification time is taken in nanoseconds since the epoch, or 0 when stat
    // fails.
    const int64_t modified = ::stat(localPath.c_str(), &info) == 0
                                 ? info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec
                                 : 0;
    recorded_->push_back({remote.substr(below.size()), bytes, modified, hash});
}

// Into the current folder, replacing a file of that name.
bool TfDestination::UploadHere(const std::string& localPath, const std::string& name, bool counted,
                               bool stage) {
    // FLastError is cleared first so it only ever describes this upload.
    FLastError.clear();
    const auto stream = FileReadStream::Open(localPath);
    if (!stream) {
        FLastError = std::string("source: ") + std::strerror(errno);
        return false;
    }
    // The target is built from FCurrentDir, so the caller's MakeDir decides the folder.
    const std::string remote = (FCurrentDir == "/" ? "" : FCurrentDir) + "/" + name;
    FBytesToGo = stream->Size();
    BeginProgress();
    ContentHash hash;
    // The content is hashed as it is read for sending, so the file is not read a second time.
    HashingStream sent(*stream, hash);
    try {
        const auto progress = [&](size_t bytes) {
            if (counted)
                ProgressChunk(bytes);
        };
        // A staged file goes under its work name and keeps that name until PlaceStagedInBase
        // renames it.
        if (stage)
            FFtp->UploadWhole(sent, RemoteWorkName(remote), progress, 512000);
        else
            FFtp->UploadReplacing(sent, remote, progress, 512000);
    } catch (const FtpError& error) {
        EndProgress("_DestTransferComplete");
        DebugTrace(error.what());
        FLastError = std::string("destination: ") + error.what();
        return false;
    }
    EndProgress("_DestTransferComplete");
    // Only counted uploads that land under their final name enter the record.
    if (recorded_ && counted && !stage)
        NoteUpload(localPath, remote, stream->Size(), hash.Hex());
    if (EndpointHost* host = Host(); host && counted)
        host->FileTransferred();
    return true;
}

std::string TfDestination::StallText() const {
    return FFtp ? FFtp->Stalled() : std::string();
}

bool TfDestination::CountUnsent() {
    if (StallText().empty())
        return false;
    // While the server answers nothing is counted. After it stalls, the first call moves -1 to 0
    // and answers false so the caller names that file; later calls answer true. Three calls leave
    // 2.
    return ++FUnsent > 0;
}

int64_t TfDestination::TakeUnsent() {
    // The value is clamped at 0 and the counter goes back to -1: after three calls TakeUnsent
    // gives 2.
    return std::max<int64_t>(0, std::exchange(FUnsent, -1));
}

bool TfDestination::DeleteInBase(const std::string& name) {
    if (!Connect() || FKind != kFtpServer || name.empty())
        return false;
    const std::string base = FtpBase();
    const std::string remote = (base == "/" ? "" : base) + "/" + RemotePath(name);
    try {
        FFtp->Delete(remote); // a refusal is no error of the command: the listing tells
    } catch (const FtpError& error) {
        FLastError = std::string("destination: ") + error.what();
    }
    // The answer comes from the listing, so a file that was already missing also counts as
    // deleted.
    return RemoteGone(remote);
}

bool TfDestination::StageInBase(const std::string& localPath) {
    if (!Connect() || FKind != kFtpServer)
        return false;
    // This leaves FCurrentDir at the base folder.
    MakeDir("", "");
    return UploadHere(localPath, NameOfPath(localPath), true, true);
}

bool TfDestination::PlaceStagedInBase(const std::string& name) {
    if (!Connect() || FKind != kFtpServer)
        return false;
    const std::string remote = (FtpBase() == "/" ? "" : FtpBase()) + "/" + RemotePath(name);
    try {
        // The work-named copy from StageInBase replaces the file of that name.
        FFtp->RenameOver(RemoteWorkName(remote), remote);
    } catch (const FtpError& error) {
        FLastError = std::string("destination: ") + error.what();
        return false;
    }
    return true;
}

bool TfDestination::RenameInBase(const std::string& from, const std::string& to) {
    if (!Connect() || FKind != kFtpServer)
        return false;
    const std::string base = FtpBase() == "/" ? "" : FtpBase();
    try {
        FFtp->Rename(base + "/" + RemotePath(from), base + "/" + RemotePath(to));
    } catch (const FtpError& error) {
        FLastError = std::string("destination: ") + error.what();
        return false;
    }
    return true;
}

void TfDestination::DropStagedInBase(const std::string& name) {
    // The work name is derived from the bare name before DeleteInBase adds the base.
    DeleteInBase(RemoteWorkName(name));
}

std::vector<std::string> TfDestination::FilesInBase(bool folders) {
    std::vector<std::string> names;
    for (const FtpItem& item : ItemsInBase())
        if (folders || !item.IsFolder)
            names.push_back(item.Name);
    return names;
}

std::vector<FtpItem> TfDestination::ItemsInBase() {
    // An empty result can mean an empty folder, a missing connection, another kind or a failed
    // listing.
    if (!Connect() || FKind != kFtpServer)
        return {};
    try {
        return FFtp->List(FtpBase());
    } catch (const FtpError&) {
        return {};
    }
}

size_t TfDestination::RemoveWorkInBase(const std::string& prefix, const std::string& set) {
    if (!Connect() || FKind != kFtpServer)
        return 0;
    const std::string base = FtpBase();
    // At the top of the base only names with the prefix are matched, with no descent. Inside the
    // set folder the empty prefix matches every work name at any depth.
    size_t removed = RemoveRemoteWork(base, prefix, false);
    if (!set.empty())
        removed += RemoveRemoteWork((base == "/" ? "" : base) + "/" + RemotePath(set), "", true);
    return removed;
}

size_t TfDestination::RemoveRemoteWork(const std::string& folder, const std::string& prefix,
                                       bool below) {
    size_t removed = 0;
    try {
        for (const FtpItem& item : FFtp->List(folder)) {
            const std::string child = (folder == "/" ? "" : folder) + "/" + item.Name;
            const bool ours =
                IsWorkName(item.Name) && item.Name.compare(0, prefix.size(), prefix) == 0;
            // A matching folder is removed whole and counted as one, whatever RemoveRemote
            // answers.
            if (item.IsFolder && ours) { // a stacked set that was never completed
                RemoveRemote(child);
                ++removed;
            } else if (item.IsFolder && below) {
                removed += RemoveRemoteWork(child, "", true);
            } else if (!item.IsFolder && ours) {
                FFtp->Delete(child);
                ++removed;
            }
        }
    } catch (const FtpError&) {
    }
    return removed;
}

bool TfDestination::RemoveBaseFolder(const std::string& folder) {
    // An empty folder name is refused so the base itself cannot be removed through here.
    if (!Connect() || FKind != kFtpServer || folder.empty())
        return false;
    const std::string base = FtpBase();
    return RemoveRemote((base == "/" ? "" : base) + "/" + RemotePath(folder));
}

bool TfDestination::DownloadFile(const std::string& remotePath, const std::string& localPath,
                                 const std::string& folder) {
    try {
        if (!Connect() || FKind != kFtpServer)
            throw std::runtime_error("no FTP destination");
        const std::string remote = RemotePath(remotePath);
        const size_t slash = remote.rfind('/');
        std::string dir = FtpBase();
        // Base "/data", folder "set" and "a\b.txt" give "/data/set/a/b.txt"; a leading '/' of
        // either part is dropped.
        for (const std::string& part :
             {RemotePath(folder), slash == std::string::npos ? "" : remote.substr(0, slash)})
            if (!part.empty())
                dir += (dir.empty() || dir.back() != '/' ? "/" : "") +
                       (part.front() == '/' ? part.substr(1) : part);
        const std::string name = slash == std::string::npos ? remote : remote.substr(slash + 1);
        FFtp->DownloadToFile((dir == "/" ? "" : dir) + "/" + name, localPath);
    } catch (const std::exception& error) {
        FLastError = error.what(); // the caller knows whether a missing file matters
        return false;
    }
    // Only a completed download counts as transferred.
    if (EndpointHost* host = Host())
        host->FileTransferred();
    return true;
}

void TfDestination::ListTree(TDir& root, const MaskTest& passes) {
    if (!Connect() || FKind != kFtpServer)
        return;
    // The walk starts at the base, with the root's own name as the local prefix of every entry
    // path.
    ListFolder(root, "", root.FullName(), passes);
}

void TfDestination::ListFolder(TDir& root, const std::string& relative, const std::string& parent,
                               const MaskTest& passes) {
    std::vector<FtpItem> items;
    try {
        // A folder that cannot be listed is reported to the host and skipped, and the walk goes on
        // with its siblings.
        items = FFtp->List(InBase(relative));
    } catch (const FtpError& error) {
        if (EndpointHost* host = Host())
            host->ShowMessage(error.what());
        return;
    }
    std::vector<std::pair<std::string, std::string>> folders;
    for (const FtpItem& item : items) {
        if (IsWorkName(item.Name) || (passes && !passes(item.Name, item.IsFolder)))
            continue; // an upload that never ended is no data
        const std::string path = parent + "/" + item.Name;
        if (item.IsFolder) {
            // Every entry goes into the root's flat lists, named by its local path.
            root.FFoundDirs.push_back(std::make_unique<TDi>(root.FSide, &root));
            root.FFoundDirs.back()->SetPath(path);
            folders.emplace_back(relative + "/" + item.Name, path);
        } else {
            root.FFoundFiles.push_back(std::make_unique<TFi>(root.FSide, &root));
            TFi& file = *root.FFoundFiles.back();
            file.SetPath(path);
            file.FSize = item.Size;
            file.FTime = item.Time;
        }
    }
    // Each level is added in full before any folder below it is walked.
    for (const auto& [below, path] : folders)
        ListFolder(root, below, path, passes);
}

} // namespace kelvo
