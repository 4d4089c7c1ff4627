/*
 * Pairs the entries of both sides of a walk. SortForWalk orders them so that entries with the same
 * path sit next to each other, side 1 first. WalkPairs then takes them two at a time. It passes
 * matching entries from different sides to rules.Pair, side 1 first, and passes unmatched ones to
 * rules.OneSided, checking rules.Stopping between steps.
 */
#include "sync/PairWalk.h"

#include "files/BuildTree.h"

#include <algorithm>
#include <tuple>

namespace kelvo {

namespace {

void Resolve(TFD& q, TFD& r, const PairRules& rules) {
    // Adjacent entries from different sides with different paths have no partner; each one that is
    // not virtual is handled on its own.
    if (q.FullName() != r.FullName()) {
        for (TFD* entry : {&q, &r})
            if (!entry->FVirtual)
                rules.OneSided(*entry);
        return;
    }
    if (q.FVirtual || r.FVirtual) {
        // When both entries are virtual, r is passed.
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
    struct Key {
        std::string folded;
        const std::string* exact;
        int side;
        size_t index;
        // Orders by folded path, then exact path, then side, then original position. Entries that
        // differ only in folding sit together, and equal paths put side 1 first. The index makes
        // the order fully determined.
        bool operator<(const Key& other) const {
            if (const int order = folded.compare(other.folded))
                return order < 0;
            if (const int order = exact->compare(*other.exact))
                return order < 0;
            return std::tie(side, index) < std::tie(other.side, other.index);
        }
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys.push_back(
            {FoldedPath(entries[i]->FullName()), &entries[i]->FullName(), entries[i]->Side(), i});
    std::sort(keys.begin(), keys.end());
    std::vector<TFD*> sorted;
    sorted.reserve(entries.size());
    for (const Key& key : keys)
        sorted.push_back(entries[key.index]);
    entries = std::move(sorted);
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
        // Two entries from the same side: q has no partner. If the next entry shares r's path, r
        // is put back to pair with it; otherwise r is also handled alone.
        if (q->Side() == r->Side()) {
            rules.OneSided(*q);
            if (peekIs(*r)) {
                --next; // r pairs with the entry after it
            } else {
                // The stop request is checked again between the two one-sided calls.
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
