#pragma once

#include "files/FD.h"

#include <functional>
#include <vector>

namespace kelvo {

// What a walk does with the entries of one list of both sides.
struct PairRules {
    std::function<bool()> Stopping;
    // An entry with no counterpart (virtual ones are for the rule to skip).
    std::function<void(TFD& entry)> OneSided;
    // Two entries of the same path, neither virtual: side 1 first.
    std::function<void(TFD& side1, TFD& side2)> Pair;
};

// Orders the entries of both sides for a walk: paths with ASCII letters
// folded, so that names differing only in case sit together, then the
// exact path and the side, so that an exact pair is always adjacent.
void SortForWalk(std::vector<TFD*>& entries);

// Walks a sorted list two entries at a time: entries of one side, or of
// different paths (compared exactly), are one-sided; a pair of the same
// path with a virtual member leaves the other one one-sided. The stop test
// comes before each step.
void WalkPairs(const std::vector<TFD*>& entries, const PairRules& rules);

} // namespace kelvo
