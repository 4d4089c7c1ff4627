/*
 * Answers which entries a planned copy put into a folder, so a listing can come from the plan
 * instead of the disk. Each PlanFolder keeps Entries sorted by Name, and an entry's Below indexes
 * the child folder in Folders. PlannedFolders holds target paths paired with their plan roots, and
 * Known walks from the matching root down to the asked folder.
 */
#include "engine/CopyPlan.h"

#include "util/PathText.h"

#include <algorithm>
#include <utility>

namespace kelvo {

PlannedEntry* PlanFolder::Find(const std::string& name) {
    // The non-const overload reuses the const lookup.
    return const_cast<PlannedEntry*>(std::as_const(*this).Find(name));
}

const PlannedEntry* PlanFolder::Find(const std::string& name) const {
    // The binary search assumes Entries sorted by Name.
    const auto at = std::lower_bound(
        Entries.begin(), Entries.end(), name,
        [](const PlannedEntry& entry, const std::string& key) { return entry.Name < key; });
    return at != Entries.end() && at->Name == name ? &*at : nullptr;
}

const PlanFolder* PlanFolder::Below(const std::string& relative) const {
    const PlanFolder* folder = this;
    size_t start = 0;
    // An empty path returns this folder; "a/b" looks up "a", then "b" in its child.
    while (folder && start < relative.size()) {
        const size_t slash = relative.find('/', start);
        const std::string name =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? relative.size() : slash + 1;
        const PlannedEntry* entry = folder->Find(name);
        // Descent stops with nullptr when a part is missing, fails the Is test or has a Below
        // outside Folders.
        folder = entry && entry->Is(PlannedEntry::kFolder | PlannedEntry::kSource) &&
                         entry->Below < folder->Folders.size()
                     ? folder->Folders[entry->Below].get()
                     : nullptr;
    }
    return folder;
}

void PlannedFolders::Add(std::string target, const PlanFolder* plan) {
    if (plan)
        roots_.emplace_back(std::move(target), plan);
}

void PlannedFolders::Forget(const std::string& folder) {
    // Drops every root for which AtOrBelow(folder, root) holds.
    std::erase_if(roots_, [&](const auto& root) { return AtOrBelow(folder, root.first); });
}

bool PlannedFolders::Known(const std::string& folder, std::vector<KnownEntry>& entries) const {
    for (const auto& [target, plan] : roots_) {
        if (!AtOrBelow(folder, target))
            continue;
        const PlanFolder* known =
            plan->Below(folder.size() > target.size() ? folder.substr(target.size() + 1) : "");
        // The first matching root decides; an unknown, incomplete or stale plan answers false,
        // leaving the caller to read the disk.
        if (!known || !known->CopiesKnown || known->Stale)
            return false;
        entries.clear();
        for (const PlannedEntry& entry : known->Entries)
            // A folder the run walked is there when anything went into it.
            if (entry.Is(PlannedEntry::kInSet) ||
                entry.Is(PlannedEntry::kFolder | PlannedEntry::kSource))
                entries.push_back({entry.Name, (entry.Flags & PlannedEntry::kFolder) != 0,
                                   entry.Size, entry.ModifiedNs,
                                   entry.Flags & PlannedEntry::kHashed
                                       ? std::string_view(entry.Hash.data(), entry.Hash.size())
                                       : std::string_view()});
        return true;
    }
    return false;
}

} // namespace kelvo
