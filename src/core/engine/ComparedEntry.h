#pragma once

#include "util/DateTime.h"

#include <cstdint>
#include <string>

namespace kelvo {

// One entry of a synchronization's compare as a window lists it after the
// run: its key (its path in the first folder), its state and both sides.
struct ComparedEntry {
    std::string Key;
    bool Folder = false;
    int State = 0;
    std::string StateText;
    bool First = false, Second = false; // on which sides it is (not only planned)
    int64_t FirstSize = -1, SecondSize = -1;
    TDateTime FirstTime = 0, SecondTime = 0;
    bool operator==(const ComparedEntry&) const = default;
};

} // namespace kelvo
