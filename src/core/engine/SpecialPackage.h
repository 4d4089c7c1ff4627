#pragma once

#include <string>

namespace kelvo {

class TBO;
class TFis;

// Special single-file items stand for a package built before the item is
// backed up: it is named by the item's bare file name and lives in the
// program folder (the folder of the tasks folder).
std::string SpecialPackagePath(const TBO& bo, const TFis& item);

// Builds the item's package, shows it and counts it as processed; answers
// its path.
std::string CollectSpecialItem(TBO& bo, TFis& item);

} // namespace kelvo
