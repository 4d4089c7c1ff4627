/*
 * Pairs the entries of the first and second folder by key and settles what each pair needs.
 * WalkFolderPair sorts both sides' subfolders, then their files, and hands each list to WalkPairs
 * with the callbacks from Rules: matched entries go to PairFolders or PairFiles, lone ones to
 * OneSided. For a file pair, a winner is picked by the task's direction and collision rule.
 * OneSidedFile then either copies it in the real pass, or counts its size and pairs it with a
 * virtual counterpart in the size-only pass. current_ holds, per side, the folder now being
 * walked, and counterparts are hung under it, so CompareRoots or CompareFrom must set it before
 * any copy.
 */
#include "sync/TreeCompare.h"

#include "engine/Backup.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "sync/SyncFolders.h"

namespace kelvo {

namespace {

// FTime values are day numbers, so a difference times this gives seconds: two times 0.0001 days
// apart are 8.64 s apart.
constexpr double kSecondsPerDay = 86400;
// Times closer than this are the same time: file systems and servers keep
// last-write times with different precision.
constexpr double kSameTimeSeconds = 2;

// The entry's paired partner, but only when it sits on the asked side and has the same key; a
// partner of another type comes back null from the cast.
template <typename Entry> Entry* PartnerOn(TFD& entry, int side) {
    TFD* partner = entry.FPartner;
    if (!partner || partner->Side() != side || partner->FullName() != entry.FullName())
        return nullptr;
    return dynamic_cast<Entry*>(partner);
}

// The entry of a root's lists with the key and kind of the given one.
TFD* Listed(const TDir& root, const TFD& entry) {
    // Only kFolder entries are looked for among the found folders; every other kind, the root kind
    // included, is looked for among the found files.
    auto find = [&](const auto& list) -> TFD* {
        for (const auto& listed : list)
            if (listed->FullName() == entry.FullName())
                return listed.get();
        return nullptr;
    };
    return entry.FKind == kFolder ? find(root.FFoundDirs) : find(root.FFoundFiles);
}

} // namespace

// Any SyncType other than second or mirror, an empty one included, runs as first; any
// SyncCollision other than skip runs as version.
TreeCompare::TreeCompare(TBO& bo, SyncFolders& folders) : bo_(bo), folders_(folders) {
    const TmGeneral& general = bo.FBackup.Task().FGeneral;
    // Values the editor never writes count as its defaults.
    type_ =
        general.SyncType == "second" || general.SyncType == "mirror" ? general.SyncType : "first";
    collision_ = general.SyncCollision == "skip" ? "skip" : "version";
}

bool TreeCompare::Stopping() const {
    return bo_.IsStopRequested();
}

bool TreeCompare::Prescan() const {
    return bo_.FPrescan;
}

bool TreeCompare::OnDisk(TFD& entry) {
    // The size-only pass of a whole task runs on lists it has just made.
    if (Prescan() && !bo_.FSyncRoot)
        return true;
    return folders_.Refresh(entry);
}

// Pair casts both entries by the first one's kind, so it relies on the two entries of a pair
// sharing one kind; kinds that are neither file nor folder are passed over.
PairRules TreeCompare::Rules() {
    PairRules rules;
    rules.Stopping = [this] { return Stopping(); };
    rules.OneSided = [this](TFD& entry) { OneSided(entry); };
    rules.Pair = [this](TFD& s, TFD& d) {
        if (s.FKind == kFile)
            PairFiles(static_cast<TFi&>(s), static_cast<TFi&>(d));
        else if (s.FKind == kFolder || s.FKind == kRootFolder)
            PairFolders(static_cast<TDi&>(s), static_cast<TDi&>(d));
    };
    return rules;
}

void TreeCompare::Notify(const TFD& entry) {
    if (RunHost* host = bo_.Host())
        host->EntryCurrent(bo_.FBackup, entry);
}

// Each failure adds one to the run's error count, which WalkFolderPair reads to charge the errors
// inside a walk to its side-1 folder.
void TreeCompare::Failed(const std::string& path, const std::string& textKey) {
    ++bo_.FErrorCount;
    bo_.FBackup.Task().Log().AddEntry(4, kLogError, Msg(textKey) + path);
}

// Each level keeps its own processed count: the caller's count and current_ are saved and put
// back, so entries inside nested folders do not add to the caller's number, while the error
// difference does include them.
int TreeCompare::WalkFolderPair(TDi& side1, TDi& side2) {
    const int outer = processed_;
    const int32_t errorsBefore = bo_.FErrorCount;
    TDi* saved[3] = {nullptr, current_[1], current_[2]};
    processed_ = 0;
    current_[1] = &side1;
    current_[2] = &side2;
    // Copies add entries to the folders: the walk goes over the lists as
    // they were.
    std::vector<TFD*> folders(side1.FSubDirs.begin(), side1.FSubDirs.end());
    folders.insert(folders.end(), side2.FSubDirs.begin(), side2.FSubDirs.end());
    // Folders are walked before files, each kind as one sorted list with both sides mixed.
    SortForWalk(folders);
    WalkPairs(folders, Rules());
    std::vector<TFD*> files(side1.FFiles.begin(), side1.FFiles.end());
    files.insert(files.end(), side2.FFiles.begin(), side2.FFiles.end());
    SortForWalk(files);
    WalkPairs(files, Rules());
    current_[1] = saved[1];
    current_[2] = saved[2];
    const int done = processed_;
    processed_ = outer;
    // A walk that processed nothing leaves the folder's previous error count as it was.
    if (done > 0)
        side1.FErrorCount = bo_.FErrorCount - errorsBefore;
    return done;
}

void TreeCompare::OneSided(TFD& entry, bool update) {
    // Virtual entries are only planned counterparts, so they have nothing on disk to copy.
    if (entry.FVirtual)
        return;
    if (entry.FKind == kFile)
        OneSidedFile(static_cast<TFi&>(entry), update);
    else if (entry.FKind == kFolder || entry.FKind == kRootFolder)
        OneSidedFolder(static_cast<TDi&>(entry));
}

void TreeCompare::PairFolders(TDi& s, TDi& d) {
    s.SetState(kStateNone);
    TFD::Pair(s, d);
    if (!OnDisk(s)) {
        OneSided(d); // gone since it was listed: made again from the second folder
        return;
    }
    Notify(s);
    WalkFolderPair(s, d);
    s.SetState(kStateNone);
}

void TreeCompare::PairFiles(TFi& s, TFi& d) {
    s.SetState(kStateNone);
    TFD::Pair(s, d);
    // Trees of an earlier run are read again first; lists of this run before
    // a copy, so that no copy rests on facts older than its pass.
    const bool earlierTrees = bo_.FSyncRoot != nullptr;
    if (earlierTrees && !BothThere(s, d))
        return;
    TFi* from = Winner(s, d);
    // Without earlier trees, the listed sizes and times choose first; only a pair that would be
    // copied in the real pass is read again and judged anew, and a pair the lists show as equal is
    // not read again.
    if (from && !earlierTrees && !Prescan()) {
        if (!BothThere(s, d))
            return;
        from = Winner(s, d);
    }
    Notify(s);
    ++processed_;
    // No winner leaves both files as they are and marks the pair identical.
    if (from)
        OneSidedFile(*from, true);
    else
        s.SetState(kStateIdentical);
}

bool TreeCompare::BothThere(TFi& s, TFi& d) {
    if (!folders_.Refresh(s)) {
        OneSidedFile(d, false); // gone since it was listed: made again from the other side
        return false;
    }
    if (!folders_.Refresh(d)) {
        OneSidedFile(s, false);
        return false;
    }
    return true;
}

// The one-way types return their source side for every pair without comparing, so each pair they
// meet goes to OneSidedFile as an update; only mirror compares, and with skip it returns no
// winner.
TFi* TreeCompare::Winner(TFi& s, TFi& d) {
    if (type_ == "first")
        return &s;
    if (type_ == "second")
        return &d;
    return collision_ == "version" ? MirrorWinner(s, d) : nullptr;
}

TFi* TreeCompare::MirrorWinner(TFi& s, TFi& d) {
    // A newer edit wins over an older, larger file; a time the listing did
    // not give leaves the sizes to decide.
    folders_.ExactTime(d);
    if (s.FTime != 0 && d.FTime != 0) {
        const double seconds = (s.FTime - d.FTime) * kSecondsPerDay;
        if (seconds > kSameTimeSeconds)
            return &s;
        if (seconds < -kSameTimeSeconds)
            return &d;
    }
    if (d.FSize < s.FSize)
        return &s;
    if (d.FSize > s.FSize)
        return &d;
    return nullptr;
}

void TreeCompare::OneSidedFolder(TDi& entry) {
    const bool fromFirst = entry.Side() == 1;
    ++processed_;
    // A lone first-side folder is marked missing-source and a lone second-side one new; in the
    // real pass this becomes added-right or added-left once the counterpart has been made.
    entry.SetState(fromFirst ? kStateMissingSource : kStateNew);
    Notify(entry);
    TDi* counterpart = FolderCounterpart(entry);
    // When the counterpart could not be made, the contents below are not walked.
    if (!counterpart)
        return;
    TFD::Pair(entry, *counterpart);
    if (!Prescan())
        entry.SetState(fromFirst ? kStateAddedRight : kStateAddedLeft);
    // The walk always gets the first side's folder as side1, so the errors below are kept on it.
    if (fromFirst)
        WalkFolderPair(entry, *counterpart);
    else
        WalkFolderPair(*counterpart, entry);
}

TDi* TreeCompare::FolderCounterpart(TDi& entry) {
    // 3 minus the side swaps the sides: 1 gives 2 and 2 gives 1.
    const int to = 3 - entry.Side();
    // In the real pass the folder is made on disk first; a failure is logged and nothing is added
    // to the tree.
    if (!Prescan() && !folders_.MakeFolder(to, entry.FullName())) {
        Failed(folders_.PathOf(to, entry.FullName()), "_NotCreatedDestDir");
        return nullptr;
    }
    TDi* counterpart = PartnerOn<TDi>(entry, to);
    // A new counterpart is owned by the root's found-folder list and hung under the folder being
    // walked on its side, virtual while it is only planned.
    if (!counterpart) {
        TDir& root = folders_.Root(to);
        root.FFoundDirs.push_back(std::make_unique<TDi>(to, &root));
        counterpart = root.FFoundDirs.back().get();
        counterpart->SetPath(entry.FullName());
        counterpart->FTask = entry.FTask;
        counterpart->FParent = current_[to];
        current_[to]->FSubDirs.push_back(counterpart);
        counterpart->FVirtual = Prescan();
    } else if (!Prescan()) {
        counterpart->FVirtual = false;
    }
    return counterpart;
}

TFi& TreeCompare::FileCounterpart(TFi& entry) {
    const int to = 3 - entry.Side();
    // The paired file is reused; otherwise one is added, owned by the root's found files and hung
    // under current_. It starts virtual, and the caller clears that after a real copy.
    if (TFi* existing = PartnerOn<TFi>(entry, to))
        return *existing;
    TDir& root = folders_.Root(to);
    root.FFoundFiles.push_back(std::make_unique<TFi>(to, &root));
    TFi& counterpart = *root.FFoundFiles.back();
    counterpart.SetPath(entry.FullName());
    counterpart.FTask = entry.FTask;
    counterpart.FParent = current_[to];
    current_[to]->FFiles.push_back(&counterpart);
    counterpart.FVirtual = true;
    return counterpart;
}

void TreeCompare::OneSidedFile(TFi& entry, bool update) {
    const bool fromFirst = entry.Side() == 1;
    // A one-way synchronization never copies against its direction, and
    // its size-only pass plans no such copy either.
    if (type_ == (fromFirst ? "second" : "first"))
        return;
    ++processed_;
    entry.SetState(update ? kStateDifferent : fromFirst ? kStateMissingSource : kStateNew);
    Notify(entry);
    const int to = 3 - entry.Side();
    const std::string target = folders_.PathOf(to, entry.FullName());
    // The size-only pass adds the file's size to the planned total and counts the file, pairing it
    // with a virtual counterpart in place of the copy.
    if (Prescan()) {
        bo_.FThread->FTotalSize += entry.FSize;
        ++bo_.FFilesProcessed;
        TFD::Pair(entry, FileCounterpart(entry));
        return;
    }
    bo_.SetStatus(Msg("_ProcessingFile") + folders_.PathOf(entry.Side(), entry.FullName()));
    if (!folders_.CopyFile(entry)) {
        // A copy cut short by a stop request is not counted as an error.
        if (!Stopping())
            Failed(target, "_NotCreatedDestFile");
        return;
    }
    TFi& counterpart = FileCounterpart(entry);
    counterpart.FVirtual = false;
    TFD::Pair(entry, counterpart);
    entry.SetState(update ? kStateUpdated : fromFirst ? kStateAddedRight : kStateAddedLeft);
    // The counterpart takes the source's size, FCrc and time, so the pair reads as equal without
    // listing again.
    counterpart.FSize = entry.FSize;
    counterpart.FCrc = entry.FCrc;
    counterpart.FTime = entry.FTime; // the copy keeps the time
    bo_.FBackup.Task().Log().AddEntry(4, kLogStatus, Msg("_CreatedDestFile") + target);
    bo_.Refresh();
}

void TreeCompare::CompareRoots() {
    // A root that cannot be read is marked, the first side new and the second missing-source, and
    // is made in the real pass; a failure there stops the compare before any walk, while the
    // size-only pass walks on over the missing root.
    for (int side : {1, 2}) {
        TDir& root = folders_.Root(side);
        if (folders_.Refresh(root))
            continue;
        root.SetState(side == 1 ? kStateNew : kStateMissingSource);
        Notify(root);
        if (Prescan())
            continue;
        if (!folders_.MakeFolder(side, folders_.FirstPath())) {
            Failed(folders_.PathOf(side, folders_.FirstPath()), "_NotCreatedDestDir");
            return;
        }
    }
    TDir& first = folders_.Root(1);
    TDir& second = folders_.Root(2);
    TFD::Pair(first, second);
    Notify(first);
    WalkFolderPair(first, second);
    first.SetState(kStateNone);
}

// Example: key a/b/c.txt looks for the folder keyed a/b among the root's found folders; a key with
// no slash looks for itself, and when nothing matches, the root stands in.
TDi& TreeCompare::FolderAbove(int side, const std::string& key) {
    TDir& root = folders_.Root(side);
    const std::string parent = key.substr(0, key.rfind('/'));
    for (const auto& folder : root.FFoundDirs)
        if (folder->FullName() == parent)
            return *folder;
    return root;
}

void TreeCompare::CompareFrom(TFD& entry) {
    if (entry.FKind == kRootFolder) {
        CompareRoots();
        return;
    }
    const int side = entry.Side();
    const int other = 3 - side;
    // The partner comes from the pairing link, else from the other root's lists by key.
    TFD* partner = PartnerOn<TFD>(entry, other);
    if (!partner)
        partner = Listed(folders_.Root(other), entry);
    // current_ must be set for both sides before anything is compared, since counterparts are hung
    // under it.
    current_[side] = &FolderAbove(side, entry.FullName());
    current_[other] = &FolderAbove(other, entry.FullName());
    // A missing or only planned partner makes the entry one-sided; a planned entry with a real
    // partner makes the partner one-sided; two real entries are paired with the first side passed
    // first.
    if (!partner || partner->FVirtual)
        OneSided(entry);
    else if (entry.FVirtual)
        OneSided(*partner);
    else
        Rules().Pair(side == 1 ? entry : *partner, side == 1 ? *partner : entry);
}

} // namespace kelvo
