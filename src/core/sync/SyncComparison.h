#pragma once

#include "engine/ComparedEntry.h"

#include <vector>

namespace kelvo {

class TDir;

// The entries of both folders after a compare, sorted by key: each pair once,
// with the state the views show for it.
std::vector<ComparedEntry> CollectComparison(const TDir& first, const TDir& second);

} // namespace kelvo
