/*
 * Carries out the file-level work of a synchronization between a local first folder and a second
 * folder that is local or behind an FTP endpoint. Entries are addressed by keys in the first
 * folder's namespace, and PathOf and Relative turn a key into the real path on either side.
 * KeyInFirstNamespace must therefore rekey the second side's lists before any of its entries is
 * refreshed or copied. Local writes pass ThroughLink and create missing folders private, then copy
 * the other side's folder mode; remote writes first make every missing level through MadeRemote,
 * which caches its successes. Each write marks its side in wrote_, and transfers report bytes and
 * finished files to the TBO.
 */
#include "sync/SyncFolders.h"

#include "engine/BO.h"
#include "files/FileFacts.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/fDestination.h"
#include "files/ftp/FtpClient.h"
#include "log/DebugTrace.h"
#include "platform/FileSystem.h"
#include "util/TextReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

namespace {

// Splits the time since the epoch into whole seconds and the remaining nanoseconds, the form
// utimensat takes. For example, 1.25 s gives {1, 250000000}.
timespec TimespecOf(TDateTime time) {
    const auto since = SystemFromDateTime(time).time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return {static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

} // namespace

void KeyInFirstNamespace(TDir& second, const std::string& secondPath,
                         const std::string& firstPath) {
    // The prefix match ignores letter case. With second path "/b" and first path "/a", "/b/x"
    // becomes "/a/x"; an entry not under the second path keeps its name.
    auto rekey = [&](TFD& entry) {
        const std::string& path = entry.FullName();
        // Only the leading folder path is the second folder's: the same text
        // further down is a name of the user's.
        if (path.size() >= secondPath.size() &&
            EqualsNoCase(path.substr(0, secondPath.size()), secondPath))
            entry.SetPath(firstPath + path.substr(secondPath.size()));
    };
    for (const auto& folder : second.FFoundDirs)
        rekey(*folder);
    for (const auto& file : second.FFoundFiles)
        rekey(*file);
}

// Both paths lose any trailing slash, so Relative yields a remainder that starts with a separator
// and can be appended to either side's base.
SyncFolders::SyncFolders(TBO& bo, TDir& first, TDir& second, TfDestination* ftp)
    : bo_(bo), first_(first), second_(second), ftp_(ftp),
      firstPath_(WithoutTrailingSlash(first.FullName())),
      secondPath_(WithoutTrailingSlash(second.FullName())) {}

SyncFolders::~SyncFolders() = default;

bool SyncFolders::StatIn(const std::string& path, struct stat& info) {
    // The parent folder's descriptor comes from open_, so consecutive files of one folder share
    // one open. Flags 0 make fstatat follow a final link.
    const int folder = open_.Open(ParentFolder(path));
    return folder >= 0 && ::fstatat(folder, NameOfPath(path).c_str(), &info, 0) == 0;
}

std::string SyncFolders::Relative(const std::string& key) const {
    // Key "/a/x" with first path "/a" gives "/x". The first folder's own key gives an empty
    // remainder, which is the side's base itself.
    return key.size() > firstPath_.size() ? key.substr(firstPath_.size()) : std::string();
}

std::string SyncFolders::PathOf(int side, const std::string& key) const {
    if (side == 1)
        return key;
    if (ftp_)
        return ftp_->InBase(Relative(key));
    return secondPath_ + Relative(key);
}

bool SyncFolders::Refresh(TFD& entry) {
    // Remote entries are not checked here and always count as present.
    if (entry.Side() == 2 && ftp_)
        return true;
    // A root's own name is no key on the second side, so a root is looked up by the first folder's
    // path, which PathOf maps to each side's base.
    const std::string& key = entry.FKind == kRootFolder ? firstPath_ : entry.FullName();
    struct stat info {};
    if (!StatIn(PathOf(entry.Side(), key), info))
        return false;
    // A file replaced by a folder, or a folder replaced by a file, counts as not there.
    if (entry.FKind == kFile || entry.FKind == kSingleFile) {
        if (!S_ISREG(info.st_mode))
            return false;
        entry.FSize = info.st_size;
        entry.FTime = LocalTime(info.st_mtim);
        return true;
    }
    return S_ISDIR(info.st_mode);
}

void SyncFolders::ExactTime(TFD& entry) {
    // Only remote entries whose server listing lacks seconds are asked again. When the server
    // gives no time, the listed time stays.
    if (entry.Side() != 2 || !ftp_ || ftp_->FFtp->ListsSeconds())
        return;
    if (const auto modified = ftp_->FFtp->Modified(PathOf(2, entry.FullName())))
        entry.FTime = DateTimeFromSystem(*modified);
}

bool SyncFolders::MakeFolder(int side, const std::string& key) {
    // The side is marked before the attempt, so Wrote reports it even when the creation fails.
    wrote_[side] = true;
    if (side == 2 && ftp_)
        return MadeRemote(Relative(key));
    const std::string path = PathOf(side, key);
    if (ThroughLink(path))
        return false;
    // An existing folder counts as success, and its mode is left as it is.
    if (IsDirectory(path))
        return true;
    // Made private, then as open as the folder it stands for.
    if (!MakeFolders(path, kPrivateFolder))
        return false;
    // The mode comes from the same key's path on the other side.
    KeepFolderMode(PathOf(side == 1 ? 2 : 1, key), path);
    return true;
}

// A link put where a folder stands on the other side would take what is
// copied into it elsewhere: below its root, a side's folder must be one.
bool SyncFolders::ThroughLink(const std::string& folder) const {
    // Files of one folder come one after the other: it is looked at once.
    if (folder == linkFree_)
        return false;
    // When one root lies inside the other, the longer matching root is the folder's own side, so
    // the walk stops at the nearest root.
    std::string root;
    for (const std::string* side : {&firstPath_, &secondPath_})
        if (AtOrBelow(folder, *side) && side->size() > root.size())
            root = *side;
    // Every level from the folder up to, but not including, the root is checked with lstat, so a
    // link itself is seen rather than followed. A folder below neither root is not walked.
    for (std::string at = folder; !root.empty() && at.size() > root.size(); at = ParentFolder(at)) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return true;
    }
    // Only a link-free result is remembered; a folder found to have a link is checked again on the
    // next call.
    linkFree_ = folder;
    return false;
}

bool SyncFolders::MadeRemote(const std::string& relativeFolder) {
    if (madeRemote_.count(relativeFolder))
        return true;
    // Every missing level; the server refusing one that exists is no error.
    std::vector<std::string> levels = {ftp_->InBase("")};
    // For "/a/b" the levels are the base, "/a" and "/a/b". An empty relative folder asks for the
    // base alone.
    for (size_t slash = relativeFolder.find('/', 1); !relativeFolder.empty();
         slash = relativeFolder.find('/', slash + 1)) {
        levels.push_back(ftp_->InBase(relativeFolder.substr(0, slash)));
        if (slash == std::string::npos)
            break;
    }
    try {
        ftp_->FFtp->MakeFolders(levels);
    } catch (const FtpError& error) {
        DebugTrace(error.what());
        return false;
    }
    // Only a success is cached, so a folder that failed is tried again for the next file.
    madeRemote_.insert(relativeFolder);
    return true;
}

bool SyncFolders::CopyFile(const TFi& entry) {
    // A copy always goes to the side opposite the entry's.
    const int to = entry.Side() == 1 ? 2 : 1;
    wrote_[to] = true;
    const std::string source = PathOf(entry.Side(), entry.FullName());
    const std::string target = PathOf(to, entry.FullName());
    if (!ftp_)
        return CopyLocal(source, target);
    if (to == 2)
        return MadeRemote(Relative(ParentFolder(entry.FullName()))) &&
               Upload(source, target, entry.FTime);
    // A download checks the local target folder for links and creates it private. Unlike a local
    // copy, it takes no folder mode from the other side.
    return !ThroughLink(ParentFolder(target)) &&
           MakeFolders(ParentFolder(target), kPrivateFolder) &&
           Download(source, target, entry.FTime);
}

std::string SyncFolders::ItemPath(const std::string& original) const {
    return ftp_ ? ftp_->InBase(original) : secondPath_ + original;
}

bool SyncFolders::StoreItem(const std::string& from, const std::string& original, TDateTime time) {
    wrote_[2] = true;
    if (!ftp_)
        return CopyLocal(from, ItemPath(original));
    // The original path's own folder is made below the server base first.
    return MadeRemote(ParentFolder(original)) && Upload(from, ItemPath(original), time);
}

bool SyncFolders::CopyLocal(const std::string& from, const std::string& to) {
    const std::string folder = ParentFolder(to);
    if (ThroughLink(folder))
        return false;
    int target = open_.Open(folder);
    // The target folder is created only when it cannot be opened; it then gets the mode of the
    // source's folder and is opened again.
    if (target < 0 && MakeFolders(folder, kPrivateFolder)) {
        KeepFolderMode(ParentFolder(from), folder);
        target = open_.Open(folder);
    }
    const int source = open_.Open(ParentFolder(from));
    if (target < 0 || source < 0)
        return false;
    const auto stream = FileReadStream::OpenAt(source, NameOfPath(from), from);
    if (!stream)
        return false;
    // The callback reports each chunk and returns false once a stop is requested, which ends the
    // copy. Any result but Done, a stop included, is a failure and counts no file.
    const CopyResult result = CopyToFileAt(*stream, target, NameOfPath(to), [this](size_t bytes) {
        bo_.Transferred(static_cast<int64_t>(bytes));
        return !bo_.IsStopRequested();
    });
    if (result != CopyResult::Done)
        return false;
    bo_.FileTransferred();
    return true;
}

bool SyncFolders::Upload(const std::string& from, const std::string& to, TDateTime time) {
    const auto stream = FileReadStream::Open(from);
    if (!stream)
        return false;
    FtpClient& ftp = *ftp_->FFtp;
    try {
        ftp.UploadReplacing(*stream, to,
                            [this](size_t bytes) { bo_.Transferred(static_cast<int64_t>(bytes)); });
        // The server time is set after the upload so that the next compare finds both sides equal.
        // A failure in either step makes the copy fail.
        ftp.SetModified(to, SystemFromDateTime(time));
    } catch (const FtpError& error) {
        DebugTrace(error.what());
        return false;
    }
    bo_.FileTransferred();
    return true;
}

bool SyncFolders::Download(const std::string& from, const std::string& to, TDateTime time) {
    try {
        ftp_->FFtp->DownloadToFile(from, to);
    } catch (const FtpError& error) {
        DebugTrace(error.what());
        return false;
    }
    // The copy keeps the server's time, so that the next run sees them equal.
    if (!ftp_->FFtp->ListsSeconds())
        if (const auto modified = ftp_->FFtp->Modified(from))
            time = DateTimeFromSystem(*modified);
    // UTIME_OMIT leaves the access time untouched. A zero time leaves the modification time the
    // download gave.
    const timespec times[2] = {{0, UTIME_OMIT}, TimespecOf(time)};
    if (time != 0)
        ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    struct stat info {};
    // Bytes are reported once, as the downloaded file's size, rather than chunk by chunk.
    if (::stat(to.c_str(), &info) == 0)
        bo_.Transferred(info.st_size);
    bo_.FileTransferred();
    return true;
}

} // namespace kelvo
