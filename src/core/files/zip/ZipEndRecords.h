#pragma once

#include "files/zip/ZipVolumeReader.h"

#include <cstdint>

namespace kelvo::zip {

// Where an archive's central directory lies, from its end records.
struct EndFacts {
    uint64_t Entries = 0;
    uint32_t DirectoryDisk = 0;
    uint64_t Start = 0, Size = 0; // of the directory, in the reader's address space
    int64_t Prefix = 0;           // bytes before the archive proper (a self-extracting stub)
};

// Finds the end records from the back of the last volume, opens the volumes
// before it, and checks every field of the end record, the ZIP64 end record
// and its locator against each other and against the file, as the common
// readers do: a damaged field is refused with its name.
EndFacts ReadEndRecords(ZipVolumeReader& input);

} // namespace kelvo::zip
