/*
 * Tallies, per file system, the kilobytes a run will write against the free kilobytes seen there
 * when that file system was first met. RecordOf finds a record by the device name FileSystems
 * gives and creates it on first use, reading the free space only then. Require adds to the tally
 * and Fits only tests. CheckSpace throws when Require reports too little space, and skips
 * optical-disc destinations, empty paths and paths that start with "//".
 */
#include "files/SpaceRequired.h"

#include "files/FD.h"

#include <stdexcept>

namespace kelvo {

namespace {

// Rounds to the nearest KB: 1535 bytes give (1535+512)/1024 = 1, and 1536 give 2.
int64_t RoundedKB(uint64_t bytes) {
    return static_cast<int64_t>((bytes + 512) / 1024);
}

} // namespace

bool TSpaceRequiredCollection::Fits(const std::string& path, int64_t bytes) {
    const TSpaceRequiredObj& record = RecordOf(path);
    // Negative byte counts count as 0. The comparison is strict, so filling the space exactly does
    // not fit, and a record with 0 available fits nothing.
    return record.FRequiredKB + RoundedKB(static_cast<uint64_t>(std::max<int64_t>(bytes, 0))) <
           record.FAvailableKB;
}

bool TSpaceRequiredCollection::Require(const std::string& path, int64_t bytes) {
    TSpaceRequiredObj* record = &RecordOf(path);
    record->FRequiredKB += RoundedKB(static_cast<uint64_t>(std::max<int64_t>(bytes, 0)));
    // The tally grows even when the answer is false.
    return record->FRequiredKB < record->FAvailableKB;
}

TSpaceRequiredObj& TSpaceRequiredCollection::RecordOf(const std::string& path) {
    const std::string drive = systems_.DeviceOf(path);
    TSpaceRequiredObj* record = nullptr;
    for (TSpaceRequiredObj& existing : records_)
        if (existing.FDrive == drive)
            record = &existing;
    // The returned reference holds only until a later call adds a record, because push_back may
    // move the vector's elements.
    if (!record) {
        records_.push_back({drive, 0, 0});
        record = &records_.back();
        // Available space stays 0 when the free space is unknown or the device name is empty, so
        // nothing fits there.
        if (const auto free = systems_.FreeBytes(path); free && !drive.empty())
            record->FAvailableKB = RoundedKB(*free);
    }
    return *record;
}

void CheckSpace(TSpaceRequiredCollection& space, int destinationType, const std::string& path,
                int64_t bytes) {
    if (destinationType == kOpticalDisc || path.empty() || path.rfind("//", 0) == 0)
        return;
    if (!space.Require(path, bytes))
        throw std::runtime_error("Not enough free space on destination");
}

} // namespace kelvo
