/*
 * Builds the fixed records of a ZIP archive from EntryRecord and DirectoryFacts: each function
 * returns the bytes of one local header, data descriptor, central header or end-record group for
 * the caller to append. Both headers get a time extra field from PutTime. They also get a ZIP64
 * extra field whenever a size, offset or disk number does not fit its classic slot, laid out in
 * the order ZipReader reads it back. LocalHeader and DataDescriptor must be given the same
 * BigSizes, since the descriptor's field widths follow it.
 */
#include "files/zip/ZipRecords.h"

#include <algorithm>

namespace kelvo::zip {

namespace {

constexpr uint16_t kVersion = 20, kVersionZip64 = 45, kVersionOther = 63;

uint16_t VersionNeeded(const EntryRecord& entry, bool zip64) {
    if (entry.Method != kMethodStore && entry.Method != kMethodDeflate)
        return kVersionOther;
    return zip64 ? kVersionZip64 : kVersion;
}

// The Unix time field where the time fits its unsigned 32 bits (1970 to
// 2106), else the NTFS one: the DOS time alone holds 1980 to 2107 by steps
// of two seconds.
void PutTime(std::string& extra, SystemTime modified) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count();
    // The upper bound is inclusive: the Unix field holds seconds as unsigned 32 bits, which
    // ReadExtra also reads as unsigned.
    if (seconds >= 0 && seconds <= kMax32) {
        Put16(extra, kTimestampExtra);
        Put16(extra, 5);
        extra += '\x01'; // modification time present
        Put32(extra, static_cast<uint32_t>(seconds));
        return;
    }
    constexpr int64_t kTo1970 = 11644473600LL * 10'000'000;
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    const int64_t since1970 =
        std::chrono::duration_cast<Ticks>(modified.time_since_epoch()).count();
    // Clamped at the 1601 origin so the unsigned tick count cannot wrap; e.g. one second before
    // 1970 gives -10,000,000 ticks since 1970 and kTo1970 - 10,000,000 since 1601.
    const auto ticks = static_cast<uint64_t>(std::max(since1970, -kTo1970) + kTo1970);
    Put16(extra, kNtfsExtra);
    // 32 = 4 reserved bytes + tag and size (4 bytes) + three 8-byte times.
    Put16(extra, 32);
    Put32(extra, 0); // reserved
    Put16(extra, 1); // the times
    Put16(extra, 24);
    for (int time = 0; time < 3; ++time) // modified, accessed, created
        Put64(extra, ticks);
}

} // namespace

std::string LocalHeader(const EntryRecord& e) {
    // With a data descriptor the CRC and sizes are not known yet, so the header carries zeros and
    // DataDescriptor supplies the values after the data.
    const bool described = e.Flags & kFlagDataDescriptor;
    std::string extra;
    // In the local header the ZIP64 field holds both sizes, size first, whenever BigSizes is set;
    // the 32-bit slots then read kMax32.
    if (e.BigSizes) {
        Put16(extra, kZip64Extra);
        Put16(extra, 16);
        Put64(extra, described ? 0 : e.Size);
        Put64(extra, described ? 0 : e.Compressed);
    }
    PutTime(extra, e.Modified);
    std::string header;
    Put32(header, kLocalHeader);
    Put16(header, VersionNeeded(e, e.BigSizes));
    Put16(header, e.Flags);
    Put16(header, e.Method);
    Put16(header, e.Dos.time);
    Put16(header, e.Dos.date);
    Put32(header, described ? 0 : e.Crc);
    Put32(header, described ? 0 : e.BigSizes ? kMax32 : static_cast<uint32_t>(e.Compressed));
    Put32(header, described ? 0 : e.BigSizes ? kMax32 : static_cast<uint32_t>(e.Size));
    Put16(header, static_cast<uint16_t>(e.Name.size()));
    Put16(header, static_cast<uint16_t>(extra.size()));
    return header + e.Name + extra;
}

std::string DataDescriptor(const EntryRecord& e) {
    std::string descriptor;
    Put32(descriptor, kDataDescriptor);
    Put32(descriptor, e.Crc);
    // The 8-byte sizes follow BigSizes, matching the ZIP64 field the local header announced.
    if (e.BigSizes) {
        Put64(descriptor, e.Compressed);
        Put64(descriptor, e.Size);
    } else {
        Put32(descriptor, static_cast<uint32_t>(e.Compressed));
        Put32(descriptor, static_cast<uint32_t>(e.Size));
    }
    return descriptor;
}

std::string CentralHeader(const EntryRecord& e, bool forceZip64) {
    // kMax32 in a slot means the value is in the ZIP64 field, so a value equal to kMax32 must go
    // there too; hence >= rather than >.
    const bool bigSize = e.BigSizes || e.Size >= kMax32 || e.Compressed >= kMax32;
    const bool bigOffset = forceZip64 || e.At.Offset >= kMax32;
    const bool bigDisk = e.At.Disk >= kMax16;
    std::string zip64;
    // The order Size, Compressed, Offset, Disk, holding only the saturated fields, is the one
    // ReadExtra expects.
    if (bigSize) {
        Put64(zip64, e.Size);
        Put64(zip64, e.Compressed);
    }
    if (bigOffset)
        Put64(zip64, e.At.Offset);
    if (bigDisk)
        Put32(zip64, e.At.Disk);
    std::string extra;
    if (!zip64.empty()) {
        Put16(extra, kZip64Extra);
        Put16(extra, static_cast<uint16_t>(zip64.size()));
        extra += zip64;
    }
    PutTime(extra, e.Modified);
    std::string header;
    Put32(header, kCentralHeader);
    Put16(header, kMadeByUnix | kVersionZip64);
    Put16(header, VersionNeeded(e, !zip64.empty()));
    Put16(header, e.Flags);
    Put16(header, e.Method);
    Put16(header, e.Dos.time);
    Put16(header, e.Dos.date);
    Put32(header, e.Crc);
    Put32(header, bigSize ? kMax32 : static_cast<uint32_t>(e.Compressed));
    Put32(header, bigSize ? kMax32 : static_cast<uint32_t>(e.Size));
    Put16(header, static_cast<uint16_t>(e.Name.size()));
    Put16(header, static_cast<uint16_t>(extra.size()));
    Put16(header, 0); // comment
    Put16(header, bigDisk ? kMax16 : static_cast<uint16_t>(e.At.Disk));
    Put16(header, 0); // internal attributes
    const bool folder = !e.Name.empty() && e.Name.back() == '/';
    // The mode goes in the upper 16 bits, which the reader takes back when the host byte is Unix;
    // 0x10 is the MS-DOS directory attribute.
    Put32(header, (e.UnixMode << 16) | (folder ? 0x10 : 0));
    Put32(header, bigOffset ? kMax32 : static_cast<uint32_t>(e.At.Offset));
    return header + e.Name + extra;
}

std::string EndRecords(const DirectoryFacts& f, uint64_t zip64RecordOffset) {
    // Any count, offset or size that fills its 16- or 32-bit slot needs the ZIP64 records; e.g.
    // 70,000 members do.
    const bool zip64 = f.ForceZip64 || f.Count >= kMax16 || f.Start.Offset >= kMax32 ||
                       f.Size >= kMax32 || f.LastDisk >= kMax16;
    std::string end;
    if (zip64) {
        Put32(end, kZip64EndOfCentralDirectory);
        // 44 is the record's length after its signature and this size field.
        Put64(end, 44); // size of the rest of the record
        Put16(end, kMadeByUnix | kVersionZip64);
        Put16(end, kVersionZip64);
        Put32(end, f.LastDisk);
        Put32(end, f.Start.Disk);
        Put64(end, f.CountOnLastDisk);
        Put64(end, f.Count);
        Put64(end, f.Size);
        Put64(end, f.Start.Offset);
        // The locator follows the ZIP64 record directly and points back at it through
        // zip64RecordOffset.
        Put32(end, kZip64Locator);
        Put32(end, f.LastDisk); // disk of the ZIP64 end record
        Put64(end, zip64RecordOffset);
        Put32(end, f.LastDisk + 1); // disks in all
    }
    // With ZIP64, every classic field is saturated, even those that would fit, so readers take all
    // values from the ZIP64 record.
    auto small16 = [&](uint64_t v) { return zip64 ? kMax16 : static_cast<uint16_t>(v); };
    Put32(end, kEndOfCentralDirectory);
    Put16(end, small16(f.LastDisk));
    Put16(end, small16(f.Start.Disk));
    Put16(end, small16(f.CountOnLastDisk));
    Put16(end, small16(f.Count));
    Put32(end, zip64 ? kMax32 : static_cast<uint32_t>(f.Size));
    Put32(end, zip64 ? kMax32 : static_cast<uint32_t>(f.Start.Offset));
    Put16(end, 0); // comment
    return end;
}

} // namespace kelvo::zip
