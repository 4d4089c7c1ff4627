#include "sync/SyncComparison.h"

#include "files/FD.h"

#include <algorithm>

namespace kelvo {

namespace {

// A side's facts; a copy the size-only pass only planned is not there yet.
void Fill(ComparedEntry& row, const TFD& entry) {
    if (entry.FVirtual)
        return;
    const bool first = entry.Side() == 1;
    (first ? row.First : row.Second) = true;
    (first ? row.FirstSize : row.SecondSize) = entry.FSize;
    (first ? row.FirstTime : row.SecondTime) = entry.FTime;
}

// The view's rule: a first-side file has its own state, anything else its
// partner's; an entry without a partner keeps its own.
ComparedEntry RowOf(const TFD& entry) {
    ComparedEntry row;
    row.Key = entry.FullName();
    row.Folder = entry.FKind == kFolder || entry.FKind == kRootFolder;
    const bool own = !entry.FPartner || (entry.Side() == 1 && !row.Folder);
    row.State = own ? entry.FState : entry.FPartner->FState;
    if (row.State == kStateNone && entry.FPartner) // a planned copy: its original's state
        row.State = entry.FPartner->FState;
    row.StateText = StateTextOf(row.State);
    Fill(row, entry);
    if (entry.FPartner)
        Fill(row, *entry.FPartner);
    return row;
}

template <typename List>
void AddAll(const List& entries, int side, std::vector<ComparedEntry>& rows) {
    for (const auto& entry : entries)
        if (side == 1 || !entry->FPartner) // a pair is listed from its first side
            rows.push_back(RowOf(*entry));
}

} // namespace

std::vector<ComparedEntry> CollectComparison(const TDir& first, const TDir& second) {
    std::vector<ComparedEntry> rows;
    AddAll(first.FFoundDirs, 1, rows);
    AddAll(first.FFoundFiles, 1, rows);
    AddAll(second.FFoundDirs, 2, rows);
    AddAll(second.FFoundFiles, 2, rows);
    std::sort(rows.begin(), rows.end(),
              [](const ComparedEntry& a, const ComparedEntry& b) { return a.Key < b.Key; });
    return rows;
}

} // namespace kelvo
