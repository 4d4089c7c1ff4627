/*
 * Works out, from a task's settings, where its last backup lies (StoredPlace::Of), and opens a
 * listing of that backup by original folder (StoredListing::Open). Open picks one of four
 * listings: plain copies in a folder, an archive's members, an FTP destination's saved snapshot,
 * or an empty one. Callers ask List for one local folder's entries, or Find for one file. Open
 * takes the first candidate that exists as the expected kind of entry and records where the
 * listing came from in Source.
 */
#include "restore/StoredListing.h"

#include "engine/BackupSet.h"
#include "files/FileFacts.h"
#include "files/FolderListing.h"
#include "files/zip/ZipError.h"
#include "files/zip/ZipReader.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "restore/BackupLocation.h"
#include "restore/RestoreTargets.h"
#include "task/FtpSnapshot.h"
#include "task/KBT.h"
#include "util/TextReplace.h"

#include <unordered_map>
#include <unordered_set>

namespace kelvo {

namespace {

// Plain copies below a folder: the set folder of a backup, or a
// synchronization's destination standing for its first source folder.
class FolderListing final : public StoredListing {
public:
    FolderListing(std::string root, std::string mappedFrom)
        : root_(std::move(root)), mappedFrom_(std::move(mappedFrom)) {}

    std::vector<StoredEntry> List(const std::string& localFolder) override {
        std::vector<ListedEntry> listed;
        std::vector<StoredEntry> entries;
        // An empty stored folder means the local folder lies outside what this set holds. A folder
        // that cannot be listed also gives no entries.
        const std::string stored = StoredFolder(localFolder);
        // A plain set on a file system holds links as links.
        if (stored.empty() || !ListFolder(stored, listed, nullptr, LinkRule::Keep))
            return entries;
        for (const ListedEntry& entry : listed)
            entries.push_back({entry.Name, entry.Folder, entry.Size, LocalTime(entry.Modified)});
        return entries;
    }

private:
    // Example of the mapped case: root "/dest", mappedFrom "/home/u/src" and local "/home/u/src/a"
    // give "/dest/a". A local path outside mappedFrom gives an empty string.
    std::string StoredFolder(const std::string& local) const {
        if (mappedFrom_.empty())
            return StoredPath(root_, local);
        return AtOrBelow(local, mappedFrom_) ? root_ + local.substr(mappedFrom_.size())
                                             : std::string();
    }

    std::string root_, mappedFrom_;
};

// An archive's members by the folder of their original path; folders only
// implied by a member's path are listed too.
class ArchiveListing final : public StoredListing {
public:
    // Builds two indexes once, over the reader's members. files_ maps an original parent folder to
    // member indexes, and folders_ maps a folder to its child folder names. A folder member's
    // trailing "/" is dropped first, and names OriginalOfStored rejects are left out of both.
    explicit ArchiveListing(const std::string& path) : reader_(path) {
        const std::vector<ZipMember>& members = reader_.Members();
        for (size_t index = 0; index < members.size(); ++index) {
            std::string name = members[index].Name;
            if (members[index].IsFolder())
                name.pop_back();
            const std::string original = OriginalOfStored(name);
            if (original.empty())
                continue;
            if (members[index].IsFolder())
                AddFolder(original);
            else
                files_[ParentFolder(original)].push_back(index);
            // Example: member "a/b/c.txt" becomes "/a/b/c.txt". Its index goes under "/a/b", and
            // AddFolder lists "b" under "/a" and then "a" under the parent of "/a".
            AddFolder(ParentFolder(original));
        }
    }

    std::vector<StoredEntry> List(const std::string& localFolder) override {
        std::vector<StoredEntry> entries;
        // Folders carry no size or time, so both are 0.
        if (const auto folders = folders_.find(localFolder); folders != folders_.end())
            for (const std::string& name : folders->second)
                entries.push_back({name, true, 0, 0});
        if (const auto files = files_.find(localFolder); files != files_.end())
            for (const size_t index : files->second) {
                const ZipMember& member = reader_.Members()[index];
                // The name part of the member's stored name. A member without an exact time is
                // marked coarse.
                entries.push_back({NameOfPath(member.Name), false,
                                   static_cast<int64_t>(member.Size),
                                   DateTimeFromSystem(member.Modified), !member.ExactTime});
            }
        return entries;
    }

private:
    // Registers the folder with its parents, each once.
    void AddFolder(std::string folder) {
        // The loop stops at a folder already seen, because its parents were registered with it,
        // and at a path of one character. This way each folder name is listed once under its
        // parent.
        while (folder.size() > 1 && seen_.insert(folder).second) {
            const std::string parent = ParentFolder(folder);
            folders_[parent].push_back(NameOfPath(folder));
            folder = parent;
        }
    }

    ZipReader reader_;
    std::unordered_map<std::string, std::vector<size_t>> files_;
    std::unordered_map<std::string, std::vector<std::string>> folders_;
    std::unordered_set<std::string> seen_;
};

// An FTP destination: the listing of the sources saved with the last run.
class SnapshotListing final : public StoredListing {
public:
    explicit SnapshotListing(TXMLNodePtr snapshot) : snapshot_(std::move(snapshot)) {}

    std::vector<StoredEntry> List(const std::string& localFolder) override {
        std::vector<TFTPNodeObject> nodes;
        // Only the saved XML listing is read; nothing is fetched from the server.
        FtpSnapshot::ListFolder(snapshot_.get(), localFolder, nodes);
        std::vector<StoredEntry> entries;
        for (const TFTPNodeObject& node : nodes)
            entries.push_back({node.name, node.folder, node.size, node.date});
        return entries;
    }

private:
    TXMLNodePtr snapshot_;
};

class NoListing final : public StoredListing {
public:
    // Every folder is empty, so Find on this listing always gives none.
    std::vector<StoredEntry> List(const std::string&) override { return {}; }
};

} // namespace

StoredPlace StoredPlace::Of(const KBT& task, const std::optional<std::string>& stack) {
    StoredPlace place;
    const TmDestination& destination = task.FDestination;
    if (!destination.Stacks.empty())
        place.LastStack = destination.Stacks.back();
    // Only a task of another type than 1 that has a count above zero expects a backup. Open uses
    // this to warn when none is found.
    place.Expected = task.FGeneral.Type != 1 && task.FGeneral.bCount > 0;
    // This branch is the one that fills MappedFrom. On an FTP server, or with no source folders,
    // it leaves Form as None.
    if (task.FGeneral.Type == 1) {
        if (destination.rb != kFtpServer && !task.FSource.Folders.empty()) {
            place.Form = Form::Folders;
            place.Candidates = {BackupLocation::Folder(task)};
            place.MappedFrom = WithoutTrailingSlash(task.FSource.Folders.front()->FullName());
        }
    } else if (destination.rb == kFtpServer) {
        // The saved listing is the newest set's: an older one has none.
        if (stack && *stack != place.LastStack)
            return place;
        place.Snapshot = task.SharedFtpSnapshot();
        place.Form = place.Snapshot ? Form::Snapshot : Form::None;
    } else if (BackupLocation::IsArchive(task)) {
        // An archive whose security is "AES" gets Form None, though its candidates are still
        // filled.
        place.Form = destination.Archive.FSecurity == "AES" ? Form::None : Form::Archive;
        for (const std::string& name : BackupLocation::ArchiveNames(task, stack))
            place.Candidates.push_back(ChildPath(BackupLocation::Folder(task), name));
    } else {
        place.Form = Form::Folders;
        place.Candidates = BackupLocation::SetFolders(task, stack);
    }
    return place;
}

std::optional<StoredEntry> StoredListing::Find(const std::string& localPath) {
    const std::string name = NameOfPath(localPath);
    // Lists the parent folder and returns the first entry that is not a folder and has exactly
    // that name.
    for (StoredEntry& entry : List(ParentFolder(localPath)))
        if (!entry.Folder && entry.Name == name)
            return std::move(entry);
    return std::nullopt;
}

std::unique_ptr<StoredListing> StoredListing::Open(const StoredPlace& place,
                                                   std::vector<std::string>& warnings) {
    if (place.Form == StoredPlace::Form::Snapshot) {
        auto listing = std::make_unique<SnapshotListing>(place.Snapshot);
        listing->Source = "the listing saved with the task's last run (the FTP server is not "
                          "asked)";
        return listing;
    }
    const bool archive = place.Form == StoredPlace::Form::Archive;
    for (const std::string& candidate : place.Candidates) {
        // A candidate counts only if it exists as the kind the form needs: a regular file for an
        // archive, a folder otherwise.
        if (archive ? !IsRegularFile(candidate) : !IsDirectory(candidate))
            continue;
        // Taking any candidate past the first means the newest stack's set was not found. The
        // warning names LastStack.
        if (candidate != place.Candidates.front())
            warnings.push_back(ReplaceAll(Msg("_LastStackNotFound"), "%s", place.LastStack));
        std::unique_ptr<StoredListing> listing;
        try {
            listing =
                archive
                    ? std::unique_ptr<StoredListing>(std::make_unique<ArchiveListing>(candidate))
                    : std::make_unique<FolderListing>(candidate, place.MappedFrom);
        } catch (const ZipError& error) {
            warnings.push_back("The backup " + candidate + " cannot be read: " + error.what());
            // Only a ZipError is caught here, and break stops the search for older candidates.
            // Open then returns the empty listing, and the warning already added keeps the "No
            // backup" warning out.
            break;
        }
        listing->Source = candidate;
        return listing;
    }
    // A task that has made backups and has none where it keeps them is said.
    if (place.Expected && !place.Candidates.empty() && warnings.empty())
        warnings.push_back("No backup was found at " + place.Candidates.front() +
                           ": what the task takes shows as New.");
    return std::make_unique<NoListing>();
}

} // namespace kelvo
