#include "restore/RestoreRun.h"

#include "engine/Backup.h"
#include "engine/SpecialPackage.h"
#include "files/LocalFiles.h"
#include "files/zip/ZipError.h"
#include "files/zip/ZipMemberRules.h"
#include "files/zip/ZipReader.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "util/OwnedFd.h"
#include "util/PathText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

// The members of an archive put back: files, links and folders.
namespace kelvo {

// A member extracted to target and counted; one that cannot be is passed over.
bool RestoreRun::ExtractMember(TBO& bo, const ZipMember& member, const std::string& target,
                               const std::string& status) {
    bo.SetStatus(status);
    bool extracted = false;
    int64_t counted = 0;
    try {
        // Progress and a stop come between the pieces of a large member.
        reader_->Extract(member, target, password_.value_or(""), [&](size_t bytes) {
            counted += static_cast<int64_t>(bytes);
            bo.Transferred(static_cast<int64_t>(bytes));
            bo.Refresh();
            return !bo.IsStopRequested();
        });
        ++bo.FFilesTransferred;
        extracted = true;
    } catch (const ZipCancelled&) {
        bo.Transferred(-counted); // the piece was not kept
    } catch (const std::exception& error) {
        bo.Transferred(-counted);
        bo.FBackup.Task().Log().AddEntry(
            2, kLogError, Msg("_NotCreatedDestFile") + target + " (" + error.what() + ")");
    }
    bo.Refresh();
    return extracted;
}

void RestoreRun::RestoreMembers(TBO& bo) {
    // Mail-client packages come back with their items.
    std::set<std::string> packages;
    for (const auto& item : bo.FBackup.Task().FSource.Files)
        if (item->Special > 0)
            packages.insert(SpecialPackagePath(bo, *item).substr(1));
    for (const ZipMember& member : reader_->Members()) {
        if (bo.IsStopRequested())
            return;
        // Plug-in data, the registry export and mail-client packages have
        // steps of their own.
        if (IsPlugInData(member.Name) || member.Name == "Registry.reg" ||
            packages.count(member.Name))
            continue;
        if (member.IsFolder())
            RestoreFolderMember(bo, member);
        else
            RestoreMember(bo, member);
    }
}

void RestoreRun::RestoreFolderMember(TBO& bo, const ZipMember& member) {
    const std::string original = OriginalOfStored(member.Name.substr(0, member.Name.size() - 1));
    PutFolderMember(bo, member, original.empty() ? original : targets_->ForMember(original));
}

// A folder made (an empty one too), whose mode and time come once its
// contents are in.
void RestoreRun::PutFolderMember(TBO& bo, const ZipMember& member, const std::string& target) {
    if (target.empty() || !Inside(target + "/.")) {
        bo.FBackup.Task().Log().AddEntry(4, kLogWarning, Msg("_UnsafeNameSkipped") + member.Name);
        return;
    }
    if (MakeFolder(bo, target))
        folders_.push_back({target, FolderModeOf(member), TimeOf(member)});
}

// The folders this restore made get what the archive says of them, the
// deepest first (a folder's time changes while it is filled); folders that
// were there keep theirs.
void RestoreRun::SettleFolders() {
    std::vector<SettledFolder> folders;
    folders.swap(folders_);
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto& a, const auto& b) { return DeeperFirst(a.Path, b.Path); });
    for (const SettledFolder& folder : folders) {
        if (!made_.count(folder.Path))
            continue;
        // Opened, never followed: the folder was made, but its name may have
        // been taken over since.
        const OwnedFd fd(
            ::open(folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.Get() >= 0)
            SettleFolder(fd.Get(), folder.Mode, folder.Modified);
    }
    made_.clear();
}

// A folder the restore needs; one that cannot be made is an error with the
// reason. It is made private: a file readable by all may have lain in a
// private folder. A folder member, or the plain copy's folder, gives it its
// permissions once its contents are in; without either it stays private.
bool RestoreRun::MakeFolder(TBO& bo, const std::string& folder) {
    if (folder == lastFolder_)
        return true;
    std::vector<std::string> made;
    if (MakeFolders(folder, kPrivateFolder, &made)) {
        made_.insert(made.begin(), made.end());
        lastFolder_ = folder;
        return true;
    }
    bo.FBackup.Task().Log().AddEntry(
        2, kLogError, "Could not create the folder " + folder + " (" + std::strerror(errno) + ")");
    return false;
}

void RestoreRun::RestoreMember(TBO& bo, const ZipMember& member) {
    const std::string original = OriginalOfStored(member.Name);
    const std::string target = original.empty() ? original : targets_->ForMember(original);
    if (target.empty() || !Inside(target)) {
        bo.FBackup.Task().Log().AddEntry(4, kLogWarning, Msg("_UnsafeNameSkipped") + member.Name);
        return;
    }
    if (MakeFolder(bo, ParentFolder(target)))
        PutMember(bo, member, target, Msg("_ProcessingFile") + target);
}

void RestoreRun::PutMember(TBO& bo, const ZipMember& member, const std::string& target,
                           const std::string& status) {
    if (IsLinkMember(member)) {
        try {
            links_.push_back(
                {target, reader_->Read(member, password_.value_or(""), 64 * 1024), TimeOf(member)});
        } catch (const std::exception& error) {
            bo.FBackup.Task().Log().AddEntry(
                2, kLogError, Msg("_NotCreatedDestFile") + target + " (" + error.what() + ")");
        }
        return;
    }
    // A file that is there is replaced only as the overwrite rule says.
    const IncomingFile incoming{static_cast<int64_t>(member.Size),
                                std::chrono::system_clock::to_time_t(member.Modified)};
    if (rule_->MayReplace(target, &incoming))
        ExtractMember(bo, member, target, status);
}

} // namespace kelvo
