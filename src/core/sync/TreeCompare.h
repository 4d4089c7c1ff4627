#pragma once

#include "files/FD.h"
#include "sync/PairWalk.h"

#include <string>

namespace kelvo {

class TBO;
class SyncFolders;

// The compare of a synchronization: pairs the entries of the first and the
// second folder by key, gives each its state and makes the copies the
// task's direction and collision rule call for. The size-only pass writes
// nothing: virtual counterparts stand for the copies it plans.
class TreeCompare {
public:
    TreeCompare(TBO& bo, SyncFolders& folders);

    // The whole task: the first folder's root against the second's.
    void CompareRoots();
    // One entry of the trees and everything below it.
    void CompareFrom(TFD& entry);
    // The contents of two folders, recursing; answers the entries processed
    // and, when there were any, keeps the errors inside on the side-1 folder.
    int WalkFolderPair(TDi& side1, TDi& side2);

private:
    PairRules Rules();
    bool Stopping() const;
    bool Prescan() const;
    // Whether the entry is there, with its size and time read again.
    bool OnDisk(TFD& entry);
    bool Mirror() const { return type_ == "mirror"; }
    void OneSided(TFD& entry, bool update = false);
    void PairFolders(TDi& s, TDi& d);
    void PairFiles(TFi& s, TFi& d);
    // Both files read again; a side that is gone takes the other's copy.
    bool BothThere(TFi& s, TFi& d);
    // The file of a pair that replaces the other one, if any.
    TFi* Winner(TFi& s, TFi& d);
    // The file that replaces its partner in a mirror with versions, if any.
    TFi* MirrorWinner(TFi& s, TFi& d);
    void OneSidedFolder(TDi& entry);
    void OneSidedFile(TFi& entry, bool update);
    TDi* FolderCounterpart(TDi& entry);
    TFi& FileCounterpart(TFi& entry);
    void Notify(const TFD& entry);
    void Failed(const std::string& key, const std::string& textKey);
    // The folder of the side that holds the key's parent.
    TDi& FolderAbove(int side, const std::string& key);

    TBO& bo_;
    SyncFolders& folders_;
    std::string type_, collision_;
    TDi* current_[3] = {};
    int processed_ = 0;
};

} // namespace kelvo
