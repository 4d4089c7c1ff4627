#include "sync/PairWalk.h"

#include "files/BuildTree.h"

#include <algorithm>

namespace kelvo {

namespace {

void Resolve(TFD& q, TFD& r, const PairRules& rules) {
    if (q.FullName() != r.FullName()) {
        for (TFD* entry : {&q, &r})
            if (!entry->FVirtual)
                rules.OneSided(*entry);
        return;
    }
    if (q.FVirtual || r.FVirtual) {
        rules.OneSided(q.FVirtual ? r : q);
        return;
    }
    if (q.Side() == 1)
        rules.Pair(q, r);
    else
        rules.Pair(r, q);
}

} // namespace

void SortForWalk(std::vector<TFD*>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const TFD* a, const TFD* b) {
        if (PathLess(a->FullName(), b->FullName()))
            return true;
        if (PathLess(b->FullName(), a->FullName()))
            return false;
        if (a->FullName() != b->FullName())
            return a->FullName() < b->FullName();
        return a->Side() < b->Side();
    });
}

void WalkPairs(const std::vector<TFD*>& entries, const PairRules& rules) {
    size_t next = 0;
    auto take = [&]() -> TFD* { return next < entries.size() ? entries[next++] : nullptr; };
    auto peekIs = [&](const TFD& entry) {
        return next < entries.size() && entries[next]->FullName() == entry.FullName();
    };
    while (!rules.Stopping()) {
        TFD* q = take();
        TFD* r = take();
        if (!q)
            return;
        if (!r) {
            rules.OneSided(*q);
            return;
        }
        if (q->Side() == r->Side()) {
            rules.OneSided(*q);
            if (peekIs(*r)) {
                --next; // r pairs with the entry after it
            } else {
                if (rules.Stopping())
                    return;
                rules.OneSided(*r);
            }
        } else if (peekIs(*r)) {
            --next;
            rules.OneSided(*q);
        } else {
            Resolve(*q, *r, rules);
        }
    }
}

} // namespace kelvo
