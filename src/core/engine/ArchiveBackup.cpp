#include "engine/ArchiveBackup.h"

#include "engine/DiscBurn.h"

#include "crypto/Container.h"
#include "engine/Backup.h"
#include "engine/BackupSet.h"
#include "engine/SpecialPackage.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/fDestination.h"
#include "files/ftp/FtpClient.h"
#include "files/zip/ZipArchiveFile.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "sources/SpecialItems.h"
#include "util/WorkName.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

// A volume of the split set stem: stem.z01, stem.z02, ...
bool IsVolumeOf(const std::string& name, const std::string& stem) {
    if (name.size() < stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(stem.size(), 2, ".z") != 0)
        return false;
    return std::all_of(name.begin() + static_cast<long>(stem.size()) + 2, name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The volumes of stem in the folder, in order, then the last volume itself.
std::vector<std::string> SetFiles(const std::string& folder, const std::string& stem,
                                  const std::string& last) {
    std::vector<std::string> files;
    std::vector<ListedEntry> entries;
    if (!ListFolder(folder, entries))
        return files;
    for (const ListedEntry& entry : entries)
        if (!entry.Folder && IsVolumeOf(entry.Name, stem))
            files.push_back(ChildPath(folder, entry.Name));
    std::sort(files.begin(), files.end());
    if (IsRegularFile(ChildPath(folder, last)))
        files.push_back(ChildPath(folder, last));
    return files;
}

// Writes what the system caches of the file to its medium.
bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool CopyFileTo(const std::string& source, const std::string& target) {
    const auto stream = FileReadStream::Open(source);
    return stream && CopyToFile(*stream, target, {}) == CopyResult::Done;
}

} // namespace

std::string IncompleteSetText() {
    return "The new set is not kept, for the run could not back up everything: the previous "
           "backup stays as it was.";
}

std::string NoPasswordText(const std::string& task) {
    return "No password for the encrypted backup of \"" + task +
           "\": the task stores none and none was given. Store it in the task, or give it when "
           "the run asks (kelvobackup-cli: --password-file FILE, KELVOBACKUP_PASSWORD or a "
           "terminal). Nothing was written; the previous backup is kept.";
}

ArchiveBackup::ArchiveBackup(TBO& bo, std::string temporaryFolder)
    : bo_(bo), temporary_(std::move(temporaryFolder)) {
    if (temporary_.empty() || temporary_.back() != '/')
        temporary_ += '/';
    TAr& settings = Task().FDestination.Archive;
    savedName_ = settings.FArchiveName;
    savedPassword_ = settings.FPassword;
    savedSplit_ = settings.FSplit;
    // The working archive lives in the temporary folder.
    settings.FArchiveName = temporary_ + Task().FGeneral.ArchiveFolderName;
}

KBT& ArchiveBackup::Task() const {
    return bo_.FBackup.Task();
}

TzArchive& ArchiveBackup::Archive() {
    TDir& root = Task().FDestination.Folder;
    if (!root.FArchive)
        root.FArchive = std::make_unique<TzArchive>(&root, &Task().FDestination.Archive);
    return *root.FArchive;
}

std::string ArchiveBackup::Working() const {
    const TAr& settings = Task().FDestination.Archive;
    return settings.FArchiveName + (settings.FSelfExtracting ? ".exe" : ".zip");
}

std::string ArchiveBackup::Extension() const {
    return Task().FDestination.Archive.FSelfExtracting ? ".exe" : ".zip";
}

std::vector<std::string> ArchiveBackup::WorkingFiles() const {
    const std::string& stem = Task().FGeneral.ArchiveFolderName;
    return SetFiles(WithoutTrailingSlash(temporary_), stem, stem + Extension());
}

void ArchiveBackup::AskPassword() {
    TAr& settings = Task().FDestination.Archive;
    if ((settings.FSecurity != "AES" && settings.FSecurity != "Zip") || !settings.FPassword.empty())
        return;
    if (bo_.Host())
        if (const auto password = bo_.Host()->AskPassword(bo_.FBackup, PasswordKind::ZipSecurity,
                                                          Msg("_Password_required")))
            settings.FPassword = *password; // for this run: Finish puts the stored one back
    // An encrypted task never falls back to an open archive.
    if (settings.FPassword.empty())
        throw std::runtime_error(NoPasswordText(Task().FGeneral.Name));
}

void ArchiveBackup::Prepare(TfDestination& to, const std::string& destination) {
    KBT& task = Task();
    TAr& settings = task.FDestination.Archive;
    task.Log().AddEntry(2, kLogStatus, Msg("_CheckingArch"));
    if (settings.FSecurity == "AES" && settings.FSplit) {
        // One container holds the whole archive: volumes would be lost.
        task.Log().AddEntry(2, kLogWarning, Msg("_EncryptedNotSplit"));
        settings.FSplit = false;
    }
    for (const std::string& leftover : WorkingFiles())
        ::unlink(leftover.c_str());
    const TmGeneral& general = task.FGeneral;
    // An encrypted archive always starts empty: its set is never read back.
    if (general.bCount >= 1 && general.ItemCollision == "version" && settings.FSecurity != "AES")
        FetchBase(to, destination);
    Archive().FMemberCount = 0;
    Archive().FStoredSize = 0;
    if (!Archive().Connect())
        throw std::runtime_error(Msg("_zArchiveConnect") + " " + Working());
}

void ArchiveBackup::FetchBase(TfDestination& to, const std::string& destination) {
    KBT& task = Task();
    const std::vector<std::string>& stacks = task.FDestination.Stacks;
    const bool stacking = task.FGeneral.SetCollision == "stack";
    if (stacking && stacks.empty())
        return;
    const std::string& name = task.FGeneral.ArchiveFolderName;
    const std::string stem = SetFolderName(name, stacking ? stacks.back() : "");
    const std::string last = stem + Extension();
    if (task.FDestination.rb == kFtpServer) {
        if (!to.DownloadFile(last, Working(), ""))
            task.Log().AddEntry(2, kLogWarning, Msg("_CouldntGetRemoteZip") + last);
        return;
    }
    for (const std::string& file : SetFiles(destination, stem, last)) {
        const std::string own = NameOfPath(file);
        const std::string working = temporary_ + name + own.substr(stem.size());
        if (!CopyFileTo(file, working))
            task.Log().AddEntry(2, kLogWarning, Msg("_CouldntGetRemoteZip") + file);
    }
}

void ArchiveBackup::QueueRoots(PlainCopyWalk& walk) {
    for (const auto& root : Task().FSource.Folders) {
        if (bo_.IsStopRequested())
            return;
        walk.Visit(
            WithoutTrailingSlash(root->FullName()), "_AddingFileToArch",
            [&](const std::string& folder, const std::string& name) {
                Archive().QueueFile(folder + "/", name);
            },
            [&](const std::string& folder) {
                Archive().QueueAs(folder, ZipArchiveFile::MemberName(folder) + "/");
            },
            [&](const std::string& folder, const std::string& name) {
                Archive().QueueLink(ChildPath(folder, name));
            });
    }
}

void ArchiveBackup::QueueSingleFiles(const FileFilter& filter) {
    for (const auto& item : Task().FSource.Files) {
        if (bo_.IsStopRequested())
            return;
        const std::string& path = item->FullName();
        if (item->Special > 0) {
            QueueSpecial(*item);
            continue;
        }
        struct stat info {};
        if (!filter.Accepts(item->Name()) || ::stat(path.c_str(), &info) != 0)
            continue;
        if (!S_ISREG(info.st_mode)) {
            Task().Log().AddEntry(4, kLogWarning, SkippedText(path, SpecialKindText(info.st_mode)));
            continue;
        }
        bo_.SetStatus(Msg("_AddingFileToArch") + path);
        bo_.Refresh();
        Archive().QueueFile(path.substr(0, path.rfind('/') + 1), item->Name());
    }
}

void ArchiveBackup::QueueSpecial(TFis& item) {
    const std::string package = CollectSpecialItem(bo_, item);
    if (!IsRegularFile(package))
        return;
    // The package goes after the build, except what its kind keeps.
    const std::string member = package.substr(1);
    if (item.Special == kIcqContactList)
        Archive().QueueAs(package, member);
    else
        QueueMade(package, member);
}

void ArchiveBackup::QueueAs(const std::string& path, const std::string& member) {
    bo_.SetStatus(Msg("_AddingFileToArch") + path);
    bo_.Refresh();
    Archive().QueueAs(path, member);
}

void ArchiveBackup::QueueMade(const std::string& path, const std::string& member) {
    made_.push_back(path);
    Archive().QueueAs(path, member);
}

void ArchiveBackup::Build() {
    // The files made for the archive go whatever the build does.
    struct Remove {
        std::vector<std::string>& files;
        ~Remove() {
            for (const std::string& file : files)
                ::unlink(file.c_str());
            files.clear();
        }
    } remove{made_};
    if (bo_.IsStopRequested())
        return;
    bo_.SetStatus(Msg("_CreateingArchiveFile"));
    bo_.Refresh();
    // The container's key is derived while the archive is built.
    const TAr& settings = Task().FDestination.Archive;
    if (settings.FSecurity == "AES")
        key_ = std::make_unique<ContainerKey>(settings.FPassword);
    TzArchive& archive = Archive();
    bo_.FThread->FTransferred = 0; // the build counts the sources' bytes it read
    archive.SetEvents(this);
    archive.SetUnattended(true);
    try {
        archive.Build();
        built_ = true;
    } catch (const ZipCancelled&) {
        throw std::runtime_error(Msg("_Aborted"));
    } catch (const ZipError& error) {
        throw std::runtime_error(error.what());
    }
}

// The archive into its container; a stop ends it between two pieces.
void ArchiveBackup::Encrypt(const std::string& container) {
    try {
        EncryptArchive(Working(), container, *key_, [this] { return !bo_.IsStopRequested(); });
    } catch (const ContainerStopped&) {
        throw std::runtime_error(Msg("_Aborted"));
    }
}

bool ArchiveBackup::Close(TfDestination& to, const std::string& destination,
                          const std::string& stack, DiscBurn* disc) {
    KBT& task = Task();
    task.Log().AddEntry(2, kLogStatus, Msg("_DeliveringArch"));
    TBOThread& thread = *bo_.FThread;
    const int64_t uncompressed = thread.FTotalSize;
    if (IsRegularFile(Working()))
        thread.FTotalSize = FileSize(Working());
    TzArchive& archive = Archive();
    archive.Disconnect(); // takes the member count and the size from the archive
    std::string target = ChildPath(destination, NameOfPath(Working()));
    // An archive without everything the run should have put in it is no
    // set to replace or add to the earlier ones.
    const bool whole = !bo_.HasErrors();
    if (built_ && !whole)
        task.Log().AddEntry(2, kLogError, IncompleteSetText());
    bool delivered = true;
    try {
        delivered = !built_ || (whole && (disc ? DeliverToDisc(*disc, target)
                                               : Deliver(to, destination, stack, target)));
    } catch (const std::exception& error) {
        task.Log().AddEntry(2, kLogError, error.what());
        delivered = false;
    }
    if (delivered) {
        task.Log().AddEntry(2, kLogStatus, Msg("_DeliveredZip") + target);
        task.FDestination.list.SetPath(target);
    } else if (bo_.IsStopRequested()) {
        // The user's stop, not a fault: the report says the run was stopped.
        task.Log().AddEntry(2, kLogStatus, Msg("_CouldntDeliverZip") + target);
    } else {
        task.Log().AddEntry(2, kLogError, Msg("_CouldntDeliverZip") + target);
        task.Log().AddEntry(2, kLogError, Msg("_CoudntDeliverArvhive"));
        ++bo_.FErrorCount;
    }
    bo_.FFilesProcessed = archive.FMemberCount;
    bo_.FCompressedSize = static_cast<int64_t>(archive.FStoredSize);
    bo_.FUncompressedSize = uncompressed;
    return delivered;
}

bool ArchiveBackup::Deliver(TfDestination& to, const std::string& destination,
                            const std::string& stack, std::string& target) {
    KBT& task = Task();
    const TAr& settings = task.FDestination.Archive;
    bo_.SetStatus(Msg("_UploadingFile") + Working());
    bo_.FThread->FTransferred = 0;
    const std::string& name = task.FGeneral.ArchiveFolderName;
    // Stacked sets keep their own names, volumes included, so that no run
    // overwrites an earlier set.
    const std::string stem = SetFolderName(name, stack);
    std::vector<std::string> files = WorkingFiles();
    if (files.empty())
        return true;
    std::vector<std::string> names;
    const bool ftp = task.FDestination.rb == kFtpServer;
    if (settings.FSecurity == "AES") {
        if (!key_)
            key_ = std::make_unique<ContainerKey>(settings.FPassword);
        if (!ftp)
            return DeliverContainer(to, ChildPath(destination, stem + ".kbc"), target);
        const std::string container = container_ = temporary_ + stem + ".kbc";
        Encrypt(container);
        files = {container};
        names = {stem + ".kbc"};
    } else {
        for (const std::string& file : files)
            names.push_back(stem + NameOfPath(file).substr(name.size()));
    }
    target = ftp ? names.back() : ChildPath(destination, names.back());
    return ftp ? DeliverRemote(to, files, names) : DeliverLocal(to, files, destination, names);
}

bool ArchiveBackup::DeliverToDisc(DiscBurn& disc, std::string& target) {
    KBT& task = Task();
    const TAr& settings = task.FDestination.Archive;
    const std::string& name = task.FGeneral.ArchiveFolderName;
    std::vector<std::string> files = WorkingFiles();
    if (files.empty())
        return true;
    const int32_t errors = bo_.FErrorCount;
    std::string extension = Extension();
    if (settings.FSecurity == "AES") {
        if (!key_)
            key_ = std::make_unique<ContainerKey>(settings.FPassword);
        container_ = temporary_ + name + ".kbc";
        Encrypt(container_);
        files = {container_};
        extension = ".kbc";
    }
    target = name + extension;
    if (files.size() > 1) {
        // Each volume on a disc of its own; the task file goes with a ZIP.
        return disc.BurnVolumes(files, extension == ".zip") && bo_.FErrorCount == errors;
    }
    disc.EraseIfRequested();
    disc.BurnArchive(files.front(), target);
    return bo_.FErrorCount == errors;
}

bool ArchiveBackup::DeliverContainer(TfDestination& to, const std::string& container,
                                     std::string& target) {
    // Encrypted straight into the destination folder: the container goes in
    // under a temporary name and replaces the old one only when complete.
    target = container;
    if (!to.Connect())
        return false;
    Encrypt(container);
    bo_.FThread->FTransferred += FileSize(container);
    ++bo_.FFilesTransferred;
    return true;
}

bool ArchiveBackup::DeliverRemote(TfDestination& to, const std::vector<std::string>& files,
                                  const std::vector<std::string>& names) {
    // Every volume goes onto the server under a work name first: the old set
    // is replaced only once the whole new one is there.
    std::vector<std::string> staged;
    auto drop = [&](size_t from) {
        std::optional<FtpClient::Grace> grace; // also after a stop
        if (to.FFtp)
            grace.emplace(*to.FFtp);
        for (size_t i = from; i < staged.size(); ++i)
            to.DropStagedInBase(staged[i]);
    };
    for (size_t i = 0; i < files.size(); ++i) {
        // The upload takes the local name: give the file the remote one.
        const std::string named = temporary_ + names[i];
        const bool uploaded =
            (named == files[i] || ::rename(files[i].c_str(), named.c_str()) == 0) &&
            to.StageInBase(named);
        ::unlink(named.c_str());
        if (!uploaded) {
            if (!bo_.IsStopRequested())
                Task().Log().AddEntry(2, kLogError,
                                      "Cannot upload " + names[i] + ": " + to.FLastError);
            drop(0);
            return false;
        }
        staged.push_back(names[i]);
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (!to.PlaceStagedInBase(staged[i])) {
            Task().Log().AddEntry(2, kLogError,
                                  "Cannot upload " + staged[i] + ": " + to.FLastError);
            drop(i);
            return false;
        }
    }
    // Volumes of an earlier, longer set are no part of this one, nor are the
    // work files of an upload that a server that died could not remove.
    const std::string& last = names.back();
    const std::string stem = last.substr(0, last.rfind('.'));
    for (const std::string& name : to.FilesInBase())
        if ((IsVolumeOf(name, stem) &&
             std::find(names.begin(), names.end(), name) == names.end()) ||
            (IsWorkName(name) && name.compare(0, stem.size(), stem) == 0))
            to.DeleteInBase(name);
    return true;
}

bool ArchiveBackup::DeliverLocal(TfDestination& to, const std::vector<std::string>& files,
                                 const std::string& destination,
                                 const std::vector<std::string>& names) {
    if (!to.Connect())
        return false;
    // Every volume goes in beside the set under a work name first: the old
    // set is replaced only once the whole new one is there, on the medium.
    std::vector<std::string> staged;
    auto unstage = [&](size_t from) {
        for (size_t i = from; i < staged.size(); ++i)
            ::unlink(staged[i].c_str());
    };
    int64_t bytes = 0;
    for (const std::string& file : files) {
        const std::string work = WorkName(ChildPath(destination, NameOfPath(file)));
        bytes += FileSize(file);
        NoteCopyFailure("", 0);
        const bool moved =
            ::rename(file.c_str(), work.c_str()) == 0 ||
            (errno == EXDEV && CopyFileTo(file, work) && ::unlink(file.c_str()) == 0);
        if (!moved || !SyncFile(work)) {
            // A copy across file systems says why itself.
            const std::string reason =
                LastCopyFailure().Reason.empty() ? std::strerror(errno) : LastCopyFailure().Reason;
            Task().Log().AddEntry(2, kLogError, "Cannot write " + work + ": " + reason);
            staged.push_back(work);
            unstage(0);
            return false;
        }
        staged.push_back(work);
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (::rename(staged[i].c_str(), ChildPath(destination, names[i]).c_str()) != 0) {
            unstage(i);
            return false;
        }
    }
    // Volumes of an earlier, longer set are no part of this one.
    const std::string& last = names.back();
    const std::string stem = last.substr(0, last.rfind('.'));
    for (const std::string& file : SetFiles(destination, stem, last))
        if (std::find(names.begin(), names.end(), NameOfPath(file)) == names.end())
            to.DeleteFile(file);
    bo_.FThread->FTransferred += bytes;
    bo_.FFilesTransferred += static_cast<int64_t>(files.size());
    return true;
}

bool ArchiveBackup::RemoveStacked(TfDestination& to, const std::string& destination,
                                  const std::string& stack) {
    KBT& task = Task();
    const TAr& settings = task.FDestination.Archive;
    const std::string stem = SetFolderName(task.FGeneral.ArchiveFolderName, stack);
    const std::string last = stem + (settings.FSecurity == "AES" ? ".kbc" : Extension());
    if (task.FDestination.rb == kFtpServer)
        return to.DeleteInBase(last);
    // The last volume goes first: a set cut short is not taken for whole.
    const std::vector<std::string> files = SetFiles(destination, stem, last);
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        to.DeleteFile(*file);
    return SetFiles(destination, stem, last).empty();
}

void ArchiveBackup::Finish() {
    if (finished_)
        return;
    finished_ = true;
    for (const std::string& leftover : WorkingFiles())
        ::unlink(leftover.c_str());
    for (const std::string& file : made_)
        ::unlink(file.c_str());
    if (!container_.empty())
        ::unlink(container_.c_str()); // a container whose delivery failed
    TAr& settings = Task().FDestination.Archive;
    settings.FArchiveName = savedName_;
    settings.FPassword = savedPassword_;
    settings.FSplit = savedSplit_;
    if (Task().FDestination.Folder.FArchive)
        Task().FDestination.Folder.FArchive->Disconnect();
}

void ArchiveBackup::RefreshRow() {
    bo_.Refresh();
}

void ArchiveBackup::BuildProgress(uint64_t bytes, int percent) {
    (void)percent; // the bytes against the run's total tell the same
    bo_.FThread->FTransferred += static_cast<int64_t>(bytes);
}

void ArchiveBackup::MemberStarted(const std::string& name) {
    bo_.SetStatus(Msg("_AddingFileToArch") + "/" + name);
}

void ArchiveBackup::ShowMessage(const std::string& text) {
    bo_.ShowMessage(text);
}

void ArchiveBackup::FileLeftOut(const std::string& path, const std::string& reason) {
    // The archive goes without the file: lost protection is an error, a
    // file removed since it was listed is only told.
    std::string text = Msg("_FatalErrorOnAdding");
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path);
    const bool vanished = reason == std::strerror(ENOENT);
    Task().Log().AddEntry(2, vanished ? kLogWarning : kLogError, text + " " + reason);
}

bool ArchiveBackup::StopRequested() {
    return bo_.IsStopRequested();
}

} // namespace kelvo
