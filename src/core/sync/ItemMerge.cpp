#include "sync/ItemMerge.h"

#include "app/Backup.h"
#include "engine/BackupSet.h"
#include "files/FileFacts.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "sync/PairWalk.h"
#include "sync/SyncFolders.h"

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace kelvo {

namespace {

bool Facts(const std::string& path, TFD& entry) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    entry.FSize = info.st_size;
    entry.FTime = LocalTime(info.st_mtim);
    return true;
}

class Merge {
public:
    Merge(TBO& bo, const ItemActions& actions) : bo_(bo), actions_(actions) {}

    void Run(const TFis* only) {
        std::vector<TFD*> list;
        for (const auto& item : bo_.FBackup.Task().FSource.Files) {
            if (only && item.get() != only)
                continue;
            item->FTask = &bo_.FBackup.Task();
            list.push_back(item.get());
            auto copy = std::make_unique<TFis>(2);
            copy->SetPath(item->FullName());
            copy->Special = item->Special;
            copy->Info = item->Info;
            copy->Info1 = item->Info1;
            if (Facts(actions_.StoredAt(*item), *copy))
                stored_.push_back(std::move(copy));
        }
        for (const auto& copy : stored_)
            list.push_back(copy.get());
        SortForWalk(list);
        PairRules rules;
        rules.Stopping = [this] { return bo_.IsStopRequested(); };
        rules.OneSided = [this](TFD& entry) { OneSided(static_cast<TFis&>(entry)); };
        rules.Pair = [this](TFD& item, TFD& copy) {
            TFD::Pair(item, copy);
            OneSided(static_cast<TFis&>(item));
        };
        WalkPairs(list, rules);
    }

private:
    void OneSided(TFis& entry) {
        if (entry.FVirtual)
            return;
        const bool out = entry.Side() == 1;
        if (bo_.FOperation == (out ? kRestoreOperation : kBackupOperation)) {
            entry.SetState(kStateNone);
            return;
        }
        const bool hadCopy = entry.FPartner != nullptr;
        entry.SetState(out ? kStateMissingSource : kStateNew);
        if (bo_.FPrescan)
            return;
        const ItemCopy copy = out ? actions_.CopyOut(entry) : actions_.CopyBack(entry);
        if (copy == ItemCopy::Unchanged)
            entry.SetState(kStateIdentical);
        else if (copy == ItemCopy::Excluded)
            entry.SetState(kStateExcluded);
        else if (copy == ItemCopy::Written)
            entry.SetState(out ? (hadCopy ? kStateUpdated : kStateAddedRight) : kStateAddedLeft);
    }

    TBO& bo_;
    const ItemActions& actions_;
    std::vector<std::unique_ptr<TFis>> stored_;
};

} // namespace

void MergeItems(TBO& bo, const ItemActions& actions, const TFis* only) {
    Merge(bo, actions).Run(only);
}

void MergeItems(TBO& bo, SyncFolders& folders, const TFis* only) {
    const std::string store = WithoutTrailingSlash(folders.Root(2).FullName());
    if (folders.Remote() || bo.FBackup.Task().FSource.Files.empty())
        return;
    ItemActions actions;
    actions.StoredAt = [&](const TFis& item) { return StoredPath(store, item.FullName()); };
    auto copy = [&](const std::string& from, const std::string& to) {
        TFis source(1), target(2);
        if (!Facts(from, source))
            return ItemCopy::Failed;
        if (Facts(to, target) && target.FSize == source.FSize && target.FTime == source.FTime)
            return ItemCopy::Unchanged;
        return folders.CopyItem(from, to) ? ItemCopy::Written : ItemCopy::Failed;
    };
    actions.CopyOut = [&](TFis& item) { return copy(item.FullName(), actions.StoredAt(item)); };
    actions.CopyBack = [&](TFis& stored) {
        return copy(actions.StoredAt(stored), stored.FullName());
    };
    MergeItems(bo, actions, only);
}

} // namespace kelvo
