/*
 * Fills the flat found-folder and found-file lists of a task's source roots and destination root.
 * Each root gets a source or destination endpoint, made from its settings on first use and cached
 * on the owner. Search then walks the folders with an explicit stack, and SearchOne reads one
 * folder at a time and applies the masks. CreateSourceList connects, searches and disconnects each
 * root, then reads the facts of the single-file items. The task's scanned flags keep a finished
 * full build from being repeated.
 */
#include "engine/SourceList.h"

#include "engine/Masks.h"
#include "files/BuildTree.h"
#include "files/FileFacts.h"
#include "files/FolderListing.h"
#include "files/fDestination.h"
#include "files/fSource.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "task/KBT.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelvo {

namespace {

// One folder's entries; answers the subfolders to descend into.
std::vector<std::string> SearchOne(TDir& root, const std::string& folder, const SearchMasks& masks,
                                   bool signatures) {
    std::vector<std::string> below;
    std::vector<ListedEntry> entries;
    if (!ListFolder(folder, entries)) {
        // One unreadable folder must not hide the rest of the root.
        if (root.FTask)
            root.FTask->Log().AddEntry(
                3, kLogWarning, "Cannot read the folder " + folder + ": " + std::strerror(errno));
        // Returning no subfolders stops the descent at this folder only; the rest of the stack
        // goes on.
        return below;
    }
    for (const ListedEntry& entry : entries) {
        const std::string path = ChildPath(folder, entry.Name);
        if (entry.Folder) {
            // Folders starting with "." are neither recorded nor descended into.
            if (entry.Name.front() == '.')
                continue;
            if (!masks.Folders || masks.Passes(entry.Name)) {
                root.FFoundDirs.push_back(std::make_unique<TDi>(root.FSide, &root));
                root.FFoundDirs.back()->SetPath(path);
                root.FFoundDirs.back()->FTask = root.FTask;
            }
            // A folder is descended into even when its own name fails the masks; only its entry is
            // left out.
            below.push_back(path);
        } else if (masks.Passes(entry.Name)) {
            root.FFoundFiles.push_back(std::make_unique<TFi>(root.FSide, &root));
            TFi& file = *root.FFoundFiles.back();
            file.SetPath(path);
            file.FTask = root.FTask;
            file.FSize = entry.Size;
            file.FTime = LocalTime(entry.Modified);
            if (signatures)
                file.FCrc = FileSignature(path, file.FSize);
        }
    }
    return below;
}

// share: the folder a LAN connection must reach.
template <typename Owner> TfSource& MadeEndpoint(Owner& owner, const std::string& share) {
    // The endpoint is made once. Later calls return the cached one whatever share they pass.
    if (!owner.FSource) {
        owner.FSource = std::make_shared<TfSource>(&owner);
        owner.FSource->SetKind(owner.Endpoint.Kind == kLanFolder ? kLanFolder : kLocalFolder);
        owner.FSource->FRemoteName = share;
        owner.FSource->FUserName = owner.Endpoint.UserName;
        owner.FSource->FPassword = owner.Endpoint.Password;
    }
    return *owner.FSource;
}

} // namespace

TfSource& SourceEndpoint(TDir& root) {
    return MadeEndpoint(root, root.FullName());
}

TfSource& SourceEndpoint(TFis& item) {
    const std::string& path = item.FullName();
    const size_t slash = path.rfind('/');
    // The share is the item's parent folder: "/home/a/b.txt" gives "/home/a", and "/b.txt" gives
    // "/" because the slash is at 0.
    return MadeEndpoint(item, slash == 0 ? "/" : path.substr(0, slash));
}

TfDestination& DestinationEndpoint(KBT& task) {
    TDir& root = task.FDestination.Folder;
    // The task link is set on every call, including when the endpoint already exists.
    root.FTask = &task;
    if (!root.FDestination) {
        auto endpoint = std::make_shared<TfDestination>(&root);
        endpoint->SetKind(static_cast<int>(task.FDestination.rb));
        endpoint->FFtpSettings = root.Endpoint.Ftp;
        endpoint->FRemoteName = root.FullName();
        endpoint->FUserName = root.Endpoint.UserName;
        endpoint->FPassword = root.Endpoint.Password;
        root.FDestination = std::move(endpoint);
    }
    return *root.FDestination;
}

void CreateDestinationList(KBT& task, const std::vector<UselessFile>& useless) {
    task.Log().AddEntry(2, kLogInfo, Msg("_CreatedDestList"));
    TDir& root = task.FDestination.Folder;
    // Only synchronization tasks (Type 1) with at least one source root are searched. The first
    // root's masks are used so both sides are filtered alike.
    if (task.FGeneral.Type == 1 && !task.FSource.Folders.empty()) {
        const TDir& first = *task.FSource.Folders.front();
        root.FInclusionMasks = first.FInclusionMasks;
        root.FExclusionMasks = first.FExclusionMasks;
        const SearchMasks masks = RootMasks(root, task.FSource.AlsoFoldersMAsk,
                                            task.FSource.ExcludeTemp, TemporaryMasks(useless));
        TfDestination& endpoint = DestinationEndpoint(task);
        endpoint.Connect();
        if (task.FDestination.rb == kFtpServer) {
            root.ClearFound();
            // The remote filter applies the same rules as SearchOne: dot folders are skipped, and
            // folder names are checked only when folder masks apply.
            endpoint.ListTree(root, [&](const std::string& name, bool folder) {
                if (folder)
                    return name.front() != '.' && (!masks.Folders || masks.Passes(name));
                return masks.Passes(name);
            });
            // Sorted here like SearchFolder's result, so both sides list in the same path order.
            SortByPath(root.FFoundDirs);
            SortByPath(root.FFoundFiles);
        } else {
            SearchFolder(root, masks, false);
        }
    }
    // Set for every task type, so a backup task's list counts as built without any search.
    task.FDestinationScanned = true;
}

bool SearchMasks::Passes(const std::string& name) const {
    // A name must match an include mask when any exist and no exclude mask. Exclusion wins over
    // inclusion.
    return (Include.empty() || MatchesAny(name, Include)) &&
           (Exclude.empty() || !MatchesAny(name, Exclude));
}

SearchMasks RootMasks(const TDir& root, bool alsoFolders, bool excludeTemp,
                      const std::string& temporaryMasks) {
    SearchMasks masks;
    masks.Include = SplitMaskList(root.FInclusionMasks);
    std::string exclusion = root.FExclusionMasks;
    if (excludeTemp && !temporaryMasks.empty())
        exclusion += (exclusion.empty() ? "" : ";") + temporaryMasks;
    masks.Exclude = SplitMaskList(exclusion);
    masks.Folders = alsoFolders;
    return masks;
}

void SearchFolder(TDir& root, const SearchMasks& masks, bool signatures, bool recursive) {
    // The lists are cleared first, so a search replaces the root's earlier results instead of
    // adding to them.
    root.ClearFound();
    std::vector<std::string> pending = {root.FullName()};
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        std::vector<std::string> below = SearchOne(root, folder, masks, signatures);
        // The subfolders are pushed in reverse, so the first listed one is popped next. The walk
        // goes depth first in listing order, and the sort below fixes the final order.
        if (recursive)
            pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    SortByPath(root.FFoundDirs);
    SortByPath(root.FFoundFiles);
}

void CreateSourceList(KBT& task, const std::vector<UselessFile>& useless, TDir* only,
                      bool recursive) {
    // A built list is reused unless one root is named, which always searches again.
    if (task.FSourceScanned && !only)
        return;
    task.Log().AddEntry(2, kLogInfo, Msg("_CreatedSrcList"));
    // Synchronization tasks compare without file signatures; every other type reads them.
    const bool signatures = task.FGeneral.Type != 1;
    const std::string temporary = TemporaryMasks(useless);
    const TmSource& source = task.FSource;
    auto search = [&](TDir& root) {
        root.FTask = &task;
        if (!SourceEndpoint(root).Connect()) {
            root.ClearFound(); // logged by the endpoint
            return;
        }
        SearchFolder(root, RootMasks(root, source.AlsoFoldersMAsk, source.ExcludeTemp, temporary),
                     signatures, recursive);
        // Each root is disconnected right after its search; a failed connect returns earlier
        // without a disconnect.
        root.FSource->Disconnect();
    };
    if (only) {
        search(*only);
        BuildTree(*only);
    } else {
        for (const auto& root : source.Folders)
            search(*root);
    }
    for (const auto& file : source.Files) {
        file->FTask = &task;
        // Items with Special above 0 never get a signature read.
        ReadFileFacts(*file, signatures && file->Special <= 0);
    }
    // Only a full recursive build of every root marks the list as built; a single-root or shallow
    // search leaves it unmarked.
    if (!only && recursive)
        task.FSourceScanned = true;
}

} // namespace kelvo
