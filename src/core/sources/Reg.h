#pragma once

#include "task/RegKeys.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kelvo {

class RegistryStore;

// Writes the export of the key at path (its first level the root's name,
// sub-keys included) to out: each line ends with CR, the last with CR CR LF.
void WriteRegistryExport(std::ostream& out, RegistryStore& store, const std::string& path,
                         const std::function<void(bool& abort)>& abort);

// Exports every key of the collection into its RegistryFile (its folder
// made): each export's lines end with CR, its last line with CR CR LF. The
// handler may abort. Raises "Cannot export registry file. " and the cause.
void ExportRegistryKeys(const TRegCollection& keys, RegistryStore& store,
                        const std::function<void(bool& abort)>& abort);

} // namespace kelvo
