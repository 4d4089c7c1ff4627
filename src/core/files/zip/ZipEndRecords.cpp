/*
 * Locates an archive's central directory from the records at the back of its last volume.
 * ReadEndRecords scans back for the end record and lets ReadZip64 read the ZIP64 locator and
 * record that lie just before it. It cross-checks their fields and opens the earlier volumes when
 * the set has more than one. It then maps the stated offsets into the reader's address space,
 * where the gap between the stated and the actual directory start gives the size of a stub before
 * the archive.
 */
#include "files/zip/ZipEndRecords.h"

#include "files/zip/ZipFields.h"
#include "files/zip/ZipFormat.h"

#include <optional>

namespace kelvo::zip {

namespace {

// Fixed sizes of the end record, the ZIP64 locator, and a ZIP64 end record with no extensible
// data.
constexpr size_t kEndRecordSize = 22, kLocatorSize = 20, kZip64RecordSize = 56;

[[noreturn]] void Damaged(const std::string& what) {
    throw ZipError("The archive is damaged: " + what);
}

// The fields both end records state, as this archive's last one states them.
struct Stated {
    uint32_t ThisDisk = 0, DirectoryDisk = 0;
    uint64_t OnThisDisk = 0, Entries = 0, Size = 0, Offset = 0;
};

// The ZIP64 end record where its locator lies; recordAt tells where it lies
// on the last volume, statedAt where the locator says it does.
struct Zip64 {
    Stated Fields;
    uint64_t RecordAt = 0, StatedAt = 0;
};

// An end record field holds the ZIP64 mark or the ZIP64 record's value.
void Agree(uint64_t small, uint64_t mark, uint64_t big, const char* field) {
    // A small field either holds the mark that defers to the ZIP64 record or repeats the ZIP64
    // value; any other value is refused.
    if (small != mark && small != big)
        Damaged(std::string("its end record and its ZIP64 end record differ on ") + field);
}

std::optional<Zip64> ReadZip64(const ZipVolumeReader& input, uint64_t endOffset,
                               const Stated& small) {
    if (endOffset < kLocatorSize ||
        Fields(input.ReadAt(endOffset - kLocatorSize, kLocatorSize)).U32(0) != kZip64Locator)
        return std::nullopt;
    // Fields only views its bytes, so they are kept in a named string for as long as the locator
    // is read.
    const std::string locatorBytes = input.ReadAt(endOffset - kLocatorSize, kLocatorSize);
    const Fields locator(locatorBytes);
    if (endOffset < kLocatorSize + kZip64RecordSize)
        Damaged("its ZIP64 end record is missing");
    Zip64 big;
    // The record is taken to lie directly before the locator, with nothing after its fixed fields.
    big.RecordAt = endOffset - kLocatorSize - kZip64RecordSize;
    big.StatedAt = locator.U64(8);
    const std::string recordBytes = input.ReadAt(big.RecordAt, kZip64RecordSize);
    const Fields record(recordBytes);
    if (record.U32(0) != kZip64EndOfCentralDirectory)
        Damaged("its ZIP64 end record is missing");
    // Its size field leaves out the 4-byte signature and the 8-byte size field itself: 56 - 12 =
    // 44.
    if (record.U64(4) != kZip64RecordSize - 12)
        Damaged("its ZIP64 end record states a length other than its own");
    Stated& f = big.Fields;
    f.ThisDisk = record.U32(16);
    f.DirectoryDisk = record.U32(20);
    f.OnThisDisk = record.U64(24);
    f.Entries = record.U64(32);
    f.Size = record.U64(40);
    f.Offset = record.U64(48);
    if (locator.U32(4) != f.ThisDisk)
        Damaged("its ZIP64 locator puts the ZIP64 end record on another volume");
    // Some writers count no volumes where there is one.
    const uint32_t volumes = locator.U32(16);
    // With the record on volume 2 the locator must count 3; a count of 0 passes only for a single
    // volume.
    if (volumes != f.ThisDisk + 1 && !(volumes == 0 && f.ThisDisk == 0))
        Damaged("its ZIP64 locator counts " + std::to_string(volumes) + " volumes, not " +
                std::to_string(f.ThisDisk + 1));
    Agree(small.ThisDisk, kMax16, f.ThisDisk, "the number of the last volume");
    Agree(small.DirectoryDisk, kMax16, f.DirectoryDisk, "the volume of the central directory");
    Agree(small.OnThisDisk, kMax16, f.OnThisDisk, "the members on the last volume");
    Agree(small.Entries, kMax16, f.Entries, "the number of members");
    Agree(small.Size, kMax32, f.Size, "the size of the central directory");
    Agree(small.Offset, kMax32, f.Offset, "the offset of the central directory");
    return big;
}

} // namespace

EndFacts ReadEndRecords(ZipVolumeReader& input) {
    const uint64_t size = input.Size();
    // The comment is at most 0xFFFF bytes, so the record starts within the last 22 + 65535 bytes;
    // a smaller file is read whole.
    const uint64_t window = std::min<uint64_t>(size, kEndRecordSize + 0xFFFF);
    const std::string tail = input.ReadAt(size - window, window);
    size_t at = std::string::npos;
    // i starts one past the last place a full record fits and is decremented before use, so the
    // scan runs backward and takes the signature nearest the end.
    for (size_t i = tail.size() >= kEndRecordSize ? tail.size() - kEndRecordSize + 1 : 0; i-- > 0;)
        if (Fields(tail).U32(i) == kEndOfCentralDirectory) {
            at = i;
            break;
        }
    if (at == std::string::npos)
        throw ZipError("The archive " + input.Path() +
                       " is damaged or no ZIP archive: its end record is missing");
    const Fields end(std::string_view(tail).substr(at));
    const uint64_t endOffset = size - window + at;
    // The stated comment length must fit in the bytes read after the record.
    if (end.U16(20) > tail.size() - at - kEndRecordSize)
        Damaged("its end record's comment runs past the end of the file");
    Stated stated{end.U16(4), end.U16(6), end.U16(8), end.U16(10), end.U32(12), end.U32(16)};
    uint64_t directoryEnd = endOffset;
    const std::optional<Zip64> zip64 = ReadZip64(input, endOffset, stated);
    // The ZIP64 values replace the small ones, and the directory then ends where the ZIP64 record
    // begins.
    if (zip64) {
        stated = zip64->Fields;
        directoryEnd = zip64->RecordAt;
    } else if (stated.ThisDisk == kMax16 || stated.DirectoryDisk == kMax16 ||
               stated.Size == kMax32 || stated.Offset == kMax32) {
        Damaged("its end record refers to a ZIP64 end record, whose locator is missing");
    }
    if (stated.DirectoryDisk > stated.ThisDisk)
        Damaged("its central directory starts on a volume after the last one");
    if (stated.OnThisDisk > stated.Entries ||
        (stated.DirectoryDisk == stated.ThisDisk && stated.OnThisDisk != stated.Entries))
        Damaged("its end record counts " + std::to_string(stated.OnThisDisk) +
                " members on the last volume and " + std::to_string(stated.Entries) + " in all");
    uint64_t lastStart = 0;
    // For a split set, the earlier volumes are opened, and offsets on the last volume are shifted
    // by where it starts in the joined address space.
    if (stated.ThisDisk > 0) {
        input.OpenSet(stated.ThisDisk);
        lastStart = input.LastVolumeStart();
    }
    directoryEnd += lastStart;
    if (stated.Size > directoryEnd)
        Damaged("its central directory is larger than the file");
    // The directory is taken to end right before the end records.
    EndFacts facts{stated.Entries, stated.DirectoryDisk, directoryEnd - stated.Size, stated.Size};
    // What the directory's offset states, against where it lies: the bytes of
    // a stub before the archive, never less than none. The ZIP64 locator
    // tells them first, and the directory must agree.
    const uint64_t located = input.Locate(stated.DirectoryDisk, stated.Offset);
    // With a 1000-byte stub, the ZIP64 record lies at 5000 while the locator says 4000, so the
    // prefix is 1000; a directory stated at 3000 must then lie at exactly 4000.
    if (zip64) {
        const uint64_t recordAt = lastStart + zip64->RecordAt;
        const uint64_t statedAt = input.Locate(stated.ThisDisk, zip64->StatedAt);
        if (statedAt > recordAt)
            Damaged("its ZIP64 locator points elsewhere than its ZIP64 end record");
        facts.Prefix = static_cast<int64_t>(recordAt - statedAt);
        if (located + static_cast<uint64_t>(facts.Prefix) != facts.Start)
            Damaged("its end record places the central directory elsewhere than it lies");
    } else {
        // Without ZIP64 the prefix is simply the gap, but the directory may not lie before its
        // stated offset.
        if (located > facts.Start)
            Damaged("its end record places the central directory elsewhere than it lies");
        facts.Prefix = static_cast<int64_t>(facts.Start - located);
    }
    return facts;
}

} // namespace kelvo::zip
