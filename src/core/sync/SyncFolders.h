#pragma once

#include "files/FD.h"
#include "sync/OpenFolders.h"

#include <set>
#include <string>
#include <sys/stat.h>

namespace kelvo {

class TBO;
class TfDestination;

// The two folders of a synchronization and the copies between them. Entries
// of both sides carry keys: their full paths in the first folder's
// namespace. The first folder is local (or a mounted share); the second is
// local too or a folder on an FTP server.
class SyncFolders {
public:
    // ftp: the second folder's endpoint, connected, when it is on a server.
    SyncFolders(TBO& bo, TDir& first, TDir& second, TfDestination* ftp);
    ~SyncFolders();
    SyncFolders(const SyncFolders&) = delete;
    SyncFolders& operator=(const SyncFolders&) = delete;

    TDir& Root(int side) { return side == 1 ? first_ : second_; }
    const std::string& FirstPath() const { return firstPath_; }
    // Where a key lies on a side: a local path, or the remote path.
    std::string PathOf(int side, const std::string& key) const;
    bool ThroughLink(const std::string& folder) const;
    // Re-reads a local entry's size and time; false when the file or folder
    // is not there. A remote entry is taken as listed.
    bool Refresh(TFD& entry);
    // A remote entry's time to the second, where its listing gave less.
    void ExactTime(TFD& entry);
    // The folder of the key on the side, with every missing level.
    bool MakeFolder(int side, const std::string& key);
    // Copies the entry's file to the same key on the other side: written
    // under a temporary name beside the target and renamed into place, with
    // the entry's last-write time. False when it could not be (a stop
    // request ends a copy too).
    bool CopyFile(const TFi& entry);

    // Whether anything was written on the side.
    bool Wrote(int side) const { return wrote_[side]; }
    // Whether the second folder is on a server.
    bool Remote() const { return ftp_ != nullptr; }
    // A single file the task takes, stored below the second folder as a
    // backup stores it (the file's whole path below the folder), locally or
    // on the server; original is the path it is stored by.
    bool StoreItem(const std::string& from, const std::string& original, TDateTime time);
    // Where StoreItem puts it: a local path, or the remote path.
    std::string ItemPath(const std::string& original) const;

private:
    std::string Relative(const std::string& key) const;
    bool CopyLocal(const std::string& from, const std::string& to);
    bool Upload(const std::string& from, const std::string& to, TDateTime time);
    bool Download(const std::string& from, const std::string& to, TDateTime time);
    bool MadeRemote(const std::string& relativeFolder);
    // The facts of a local path, looked up in its folder, which stays open
    // for the next file of the walk.
    bool StatIn(const std::string& path, struct stat& info);

    TBO& bo_;
    TDir& first_;
    TDir& second_;
    TfDestination* ftp_;
    std::string firstPath_, secondPath_;
    mutable std::string linkFree_;     // the folder ThroughLink looked at last, and found none in
    std::set<std::string> madeRemote_; // folders known to be on the server
    OpenFolders open_;
    bool wrote_[3] = {false, false, false};
};

// Gives the entries of the second folder's lists keys in the first folder's
// namespace: its path at their start becomes the first folder's path.
void KeyInFirstNamespace(TDir& second, const std::string& secondPath, const std::string& firstPath);

} // namespace kelvo
