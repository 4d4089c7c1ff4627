/*
 * Parses the central directory into ZipMember records at construction, then decompresses members
 * on demand and checks each one's size and CRC. ReadDirectory walks the central headers through
 * ReadCentralHeader and ReadExtra. Every later read goes through DataOffset, which checks the
 * local header against the central one, and then Inflate, which decrypts, inflates the member
 * whole or streamed, and passes the bytes to a sink. Extract, Read and Test differ only in their
 * sink: a temporary file renamed at the end, a string, or a callback.
 */
#include "files/zip/ZipReader.h"
#include "util/WorkName.h"

#include "files/zip/ChunkCompressor.h"
#include "files/zip/ZipCrypto.h"
#include "files/zip/ZipEndRecords.h"
#include "files/zip/ZipFields.h"
#include "files/zip/ZipFormat.h"
#include "files/zip/ZipMemberRules.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <libdeflate.h>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <zlib.h>

namespace kelvo {

using namespace zip;

namespace {

// Piece size of the streamed path: each read of stored data and each inflate output buffer holds
// at most this many bytes.
constexpr size_t kChunk = 256 * 1024;
// Fixed parts of the central and local headers, before the name, the extra field and (central
// only) the comment.
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
// Members up to this size are inflated whole, which is fastest.
constexpr uint64_t kWholeMember = 16u << 20;

// The local hour's start through mktime, remembered: mktime reads the time
// zone again on every call, which costs more than the rest of a member.
std::time_t HourStart(uint16_t date, int hour) {
    // The cache is per thread, so concurrent readers need no lock; the key packs the 16-bit DOS
    // date above the 5-bit hour, e.g. hour 13 on date d gives d * 32 + 13.
    thread_local std::unordered_map<uint32_t, std::time_t> known;
    const uint32_t key = (static_cast<uint32_t>(date) << 5) | static_cast<uint32_t>(hour);
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    std::tm local{};
    // DOS date bits: years since 1980 in bits 9 to 15 (tm_year counts from 1900, hence +80), month
    // 1 to 12 in bits 5 to 8, day in bits 0 to 4.
    local.tm_year = ((date >> 9) & 0x7F) + 80;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = hour;
    // -1 lets mktime decide whether daylight saving applies at that hour.
    local.tm_isdst = -1;
    // The cache is cleared whole rather than trimmed, which keeps memory bounded for archives with
    // many distinct hours.
    if (known.size() > 4096)
        known.clear();
    return known[key] = std::mktime(&local);
}

SystemTime FromDos(uint16_t time, uint16_t date) {
    // DOS time bits: hour in 11 to 15, minute in 5 to 10, halved seconds in 0 to 4; e.g. 0x6A2F
    // gives hour 13, minute 17 and 15 * 2 = 30 seconds, added to the cached hour start as 17 * 60
    // + 30.
    const int minutes = (time >> 5) & 0x3F, seconds = (time & 0x1F) * 2;
    return std::chrono::system_clock::from_time_t(HourStart(date, (time >> 11) & 0x1F) +
                                                  minutes * 60 + seconds);
}

// The modification time of an NTFS time field (0x000a): tenths of
// microseconds since 1601, unbounded by 1980 or 2038.
std::optional<SystemTime> NtfsTime(std::string_view body) {
    const Fields values(body);
    // The body opens with 4 reserved bytes, then tag/size attributes; only tag 1 with its 24 bytes
    // (modified, accessed, created) counts, and its first 8 bytes are the modification time.
    for (size_t at = 4; at + 4 <= body.size();) {
        const uint16_t tag = values.U16(at), size = values.U16(at + 2);
        if (tag == 1 && size >= 24 && at + 4 + 8 <= body.size()) {
            constexpr int64_t kTo1970 = 11644473600LL * 10'000'000;
            // Clamped to what the clock holds (1678 to 2262): a damaged
            // field is no reason to overflow.
            constexpr uint64_t kMost = std::numeric_limits<int64_t>::max() / 100;
            // Ticks are 100 ns. Subtracting the 1601-to-1970 span in unsigned arithmetic on
            // whichever side is larger avoids wrapping, and kMost keeps ticks * 100 inside int64.
            const uint64_t since1601 = values.U64(at + 4), epoch = kTo1970;
            const int64_t ticks = since1601 >= epoch
                                      ? static_cast<int64_t>(std::min(since1601 - epoch, kMost))
                                      : -static_cast<int64_t>(std::min(epoch - since1601, kMost));
            return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
                std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>(ticks)));
        }
        // Attributes are skipped by their stated size; a size that runs past the body ends the
        // loop.
        at += 4 + size;
    }
    return std::nullopt;
}

// The ZIP64 and time fields of a central header's extra block.
void ReadExtra(std::string_view extra, ZipMember& m) {
    Fields fields(extra);
    size_t at = 0;
    bool ntfs = false;
    while (at + 4 <= extra.size()) {
        const uint16_t id = fields.U16(at), size = fields.U16(at + 2);
        const std::string_view body = fields.Slice(at + 4, size);
        Fields values(body);
        // ZIP64 values appear only for fields whose 32- or 16-bit slot is saturated, and in this
        // fixed order, so next advances only past the fields actually present.
        if (id == kZip64Extra) {
            size_t next = 0;
            if (m.Size == kMax32)
                m.Size = values.U64(next), next += 8;
            if (m.CompressedSize == kMax32)
                m.CompressedSize = values.U64(next), next += 8;
            if (m.LocalOffset == kMax32)
                m.LocalOffset = values.U64(next), next += 8;
            if (m.Disk == kMax16)
                m.Disk = values.U32(next);
        } else if (id == kTimestampExtra && size >= 5 && (body[0] & 1) && !ntfs) {
            // Unsigned, as the writers mean it: 2038 to 2106, not 1901 to 1970.
            m.Modified = SystemTime(std::chrono::seconds(values.U32(1)));
            m.ExactTime = true;
        } else if (id == kNtfsExtra) {
            if (const std::optional<SystemTime> time = NtfsTime(body)) {
                m.Modified = *time;
                // Setting ntfs makes any later Unix timestamp field be ignored, and one seen
                // earlier is overwritten here, so the NTFS time wins in either order.
                m.ExactTime = ntfs = true;
            }
        }
        // Advancing by the stated size, even for unknown ids, keeps the walk on the next id/size
        // pair.
        at += 4 + size;
    }
}

// For an encrypted member, a wrong password that passed the check byte and a damaged stream fail
// alike, so the message names both.
std::string Undecodable(const ZipMember& m) {
    return m.Encrypted ? "Wrong password, or the member " + m.Name + " is damaged"
                       : "The archive is damaged: the member " + m.Name + " does not decompress";
}

} // namespace

ZipReader::ZipReader(std::string path) : input_(std::move(path)) {
    ReadDirectory();
}

ZipMember ZipReader::ReadCentralHeader(std::string_view data, size_t& at) const {
    const Fields fields(data);
    if (fields.U32(at) != kCentralHeader)
        throw ZipError("The archive is damaged: its central directory is broken");
    ZipMember m;
    const uint16_t madeBy = fields.U16(at + 4);
    m.Flags = fields.U16(at + 8);
    m.Method = fields.U16(at + 10);
    m.DosTime = fields.U16(at + 12);
    m.DosDate = fields.U16(at + 14);
    m.Modified = FromDos(m.DosTime, m.DosDate);
    m.Crc = fields.U32(at + 16);
    m.CompressedSize = fields.U32(at + 20);
    m.Size = fields.U32(at + 24);
    const uint16_t nameSize = fields.U16(at + 28), extraSize = fields.U16(at + 30),
                   commentSize = fields.U16(at + 32);
    m.Disk = fields.U16(at + 34);
    const uint32_t external = fields.U32(at + 38);
    m.LocalOffset = fields.U32(at + 42);
    m.Name = std::string(fields.Slice(at + kCentralHeaderSize, nameSize));
    // Must come after the reads of sizes, offset and disk: ReadExtra replaces only the values
    // still saturated at kMax32 or kMax16.
    ReadExtra(fields.Slice(at + kCentralHeaderSize + nameSize, extraSize), m);
    m.Encrypted = m.Flags & kFlagEncrypted;
    // The upper byte of "version made by" names the host system; for 3 (Unix) the external
    // attributes carry the mode in their upper 16 bits.
    m.UnixMode = (madeBy >> 8) == 3 ? external >> 16 : 0;
    // Skipping the name, extra and comment leaves at on the next header for the caller's loop.
    at += kCentralHeaderSize + nameSize + extraSize + commentSize;
    return m;
}

void ZipReader::ReadDirectory() {
    const EndFacts end = ReadEndRecords(input_);
    prefix_ = end.Prefix;
    // Each central header takes at least 46 bytes, so a count above Size / 46 cannot fit; e.g. a
    // 460-byte directory holds at most 10. This also bounds the reserve below.
    if (end.Entries > end.Size / kCentralHeaderSize)
        throw ZipError("The archive is damaged: it claims more members than it holds");
    const std::string data = input_.ReadAt(end.Start, end.Size);
    members_.reserve(static_cast<size_t>(end.Entries));
    size_t at = 0;
    for (uint64_t i = 0; i < end.Entries; ++i)
        members_.push_back(ReadCentralHeader(data, at));
    // A digital signature may close the directory; anything else is members
    // the end record does not count.
    if (at != data.size() && !(data.size() - at >= 6 && Fields(data).U32(at) == kDigitalSignature &&
                               data.size() - at - 6 == Fields(data).U16(at + 4)))
        throw ZipError("The archive is damaged: its central directory holds more than the " +
                       std::to_string(end.Entries) + " members its end record counts");
}

// Linear scan; with duplicate names the first in directory order is returned.
const ZipMember* ZipReader::Find(std::string_view name) const {
    for (const ZipMember& member : members_)
        if (member.Name == name)
            return &member;
    return nullptr;
}

uint64_t ZipReader::DataOffset(const ZipMember& m) const {
    // The stated offset is shifted by prefix_, the bytes before the archive proper; with a
    // negative prefix a small offset can land before the file start, which is rejected next.
    const int64_t local = static_cast<int64_t>(input_.Locate(m.Disk, m.LocalOffset)) + prefix_;
    if (local < 0)
        throw ZipError("The archive is damaged: a member lies before its start");
    const std::string header =
        input_.ReadAt(static_cast<uint64_t>(local), kLocalHeaderSize + m.Name.size());
    const Fields fields(header);
    if (fields.U32(0) != kLocalHeader)
        throw ZipError("The archive is damaged: the member " + m.Name + " is missing");
    // Both headers name the member: a name damaged in one of them would put
    // the file elsewhere, or stand for another member's data.
    if (fields.U16(26) != m.Name.size() ||
        header.compare(kLocalHeaderSize, m.Name.size(), m.Name) != 0)
        throw ZipError("The archive is damaged: the member " + m.Name +
                       " has another name in its own header");
    // The local extra length (offset 28) can differ from the central one, so the data start is
    // taken from the local header.
    const uint64_t data =
        static_cast<uint64_t>(local) + kLocalHeaderSize + fields.U16(26) + fields.U16(28);
    // Written as a subtraction so that data + CompressedSize cannot wrap: both the start and the
    // whole stored data must lie within the input.
    if (data > input_.Size() || m.CompressedSize > input_.Size() - data)
        throw ZipError("The archive is damaged: the member " + m.Name + " ends after the file");
    return data;
}

std::string ZipReader::ReadRaw(const ZipMember& member, uint64_t at, uint64_t size) const {
    // Checks at + size <= CompressedSize without computing at + size, which could wrap.
    if (at > member.CompressedSize || size > member.CompressedSize - at)
        throw ZipError("The archive is damaged: the member " + member.Name + " is too short");
    return input_.ReadAt(DataOffset(member) + at, size);
}

// Decrypts the member's 12-byte encryption header with crypto, which then
// stands at the data, and answers whether its check byte fits: the CRC's high
// byte, or with a data descriptor the high byte of the DOS time.
bool ZipReader::HeaderFits(const ZipMember& m, std::string header, ZipCrypto& crypto) {
    // header is taken by value, so decrypting it leaves the caller's bytes alone, while crypto's
    // keys advance past the 12 bytes and stand at the first data byte.
    crypto.Decrypt(reinterpret_cast<uint8_t*>(header.data()), header.size());
    const uint8_t expected = (m.Flags & kFlagDataDescriptor) ? static_cast<uint8_t>(m.DosTime >> 8)
                                                             : static_cast<uint8_t>(m.Crc >> 24);
    return static_cast<uint8_t>(header.back()) == expected;
}

bool ZipReader::PasswordFits(const ZipMember& m, const std::string& password) const {
    if (!m.Encrypted)
        return password.empty();
    // The stored data is too short to hold the 12-byte encryption header.
    if (m.CompressedSize < ZipCrypto::kHeaderSize)
        return false;
    ZipCrypto crypto(password);
    return HeaderFits(m, ReadRaw(m, 0, ZipCrypto::kHeaderSize), crypto);
}

// Streams the member through zlib, for members too large to hold whole.
template <typename Sink>
void ZipReader::InflateStream(const ZipMember& m, uint64_t offset, uint64_t remaining,
                              ZipCrypto* crypto, Sink&& emit) const {
    z_stream z{};
    const bool deflate = m.Method == kMethodDeflate;
    // -15 selects raw deflate without a zlib header or trailer, as ZIP stores it.
    if (deflate && inflateInit2(&z, -15) != Z_OK)
        throw ZipError("Cannot start decompressing " + m.Name);
    // For stored members the guard holds null, and unique_ptr never calls its deleter on null, so
    // inflateEnd runs only for a stream that inflateInit2 set up.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(deflate ? &z : nullptr, inflateEnd);
    auto output = std::make_unique<uint8_t[]>(kChunk);
    std::string input;
    // Stored members have no end marker, so they end when the stored bytes run out.
    bool streamEnd = !deflate;
    // Once the stored bytes are used up, a deflate stream that has not ended gets one more pass
    // with empty input (take 0), which can only flush output or show that the stream was cut
    // short.
    while (remaining > 0 || (deflate && !streamEnd)) {
        const uint64_t take = std::min<uint64_t>(remaining, kChunk);
        input = input_.ReadAt(offset, take);
        offset += take;
        remaining -= take;
        if (crypto)
            crypto->Decrypt(reinterpret_cast<uint8_t*>(input.data()), input.size());
        if (!deflate) {
            emit(reinterpret_cast<const uint8_t*>(input.data()), input.size());
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(input.size());
        // Repeated while the output buffer comes back full, since zlib may hold more output for
        // the same input.
        do {
            z.next_out = output.get();
            z.avail_out = static_cast<uInt>(kChunk);
            const int result = ::inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR means no progress was possible; it is accepted only on the empty-input
            // pass.
            if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && take == 0))
                throw ZipError(Undecodable(m));
            emit(output.get(), kChunk - z.avail_out);
            streamEnd = result == Z_STREAM_END;
        } while (z.avail_out == 0 && !streamEnd);
        // An empty-input pass that still did not reach the stream's end means the stored data was
        // cut short.
        if (!streamEnd && take == 0)
            throw ZipError("The archive is damaged: the member " + m.Name + " ends early");
    }
}

template <typename Sink>
void ZipReader::Inflate(const ZipMember& m, const std::string& password, Sink&& sink) const {
    if (m.Method != kMethodStore && m.Method != kMethodDeflate)
        throw ZipError("The member " + m.Name + " uses a compression method not supported");
    uint64_t offset = DataOffset(m), remaining = m.CompressedSize;
    std::optional<ZipCrypto> crypto;
    if (m.Encrypted) {
        // Encrypted data starts with the 12-byte header, which CompressedSize includes; it is
        // stripped before inflating.
        if (remaining < ZipCrypto::kHeaderSize)
            throw ZipError("The archive is damaged: the member " + m.Name + " is too short");
        crypto.emplace(password);
        if (!HeaderFits(m, input_.ReadAt(offset, ZipCrypto::kHeaderSize), *crypto))
            throw ZipError("Wrong password for " + m.Name);
        offset += ZipCrypto::kHeaderSize;
        remaining -= ZipCrypto::kHeaderSize;
    }
    uint32_t crc = 0;
    uint64_t produced = 0;
    // Every byte from either path passes here, so the size cap and the running CRC, seeded at 0,
    // cover both.
    auto emit = [&](const uint8_t* data, size_t size) {
        produced += size;
        // Stopping as soon as the output passes the stated size keeps a member that inflates far
        // beyond it from filling memory or disk; the sink has already received the earlier pieces.
        if (produced > m.Size)
            throw ZipError("The archive is damaged: the member " + m.Name +
                           " is larger than stated");
        crc = Crc32(crc, data, size);
        sink(data, size);
    };
    // Whole-member inflation holds input and output in memory, so both are capped at 16 MiB;
    // stored members always stream.
    if (m.Method == kMethodDeflate && m.Size <= kWholeMember && remaining <= kWholeMember) {
        std::string input = input_.ReadAt(offset, remaining);
        if (crypto)
            crypto->Decrypt(reinterpret_cast<uint8_t*>(input.data()), input.size());
        // The buffer is sized to exactly the stated size. With no actual-size argument, libdeflate
        // fails unless the stream fills it exactly, so a size mismatch shows up as undecodable.
        std::vector<uint8_t> output(static_cast<size_t>(m.Size));
        // There is one decompressor per thread, so concurrent reads share none, and each thread
        // reuses its own across members.
        thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)>
            decompressor(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
        if (!decompressor)
            throw std::bad_alloc();
        if (libdeflate_deflate_decompress(decompressor.get(), input.data(), input.size(),
                                          output.data(), output.size(),
                                          nullptr) != LIBDEFLATE_SUCCESS)
            throw ZipError(Undecodable(m));
        emit(output.data(), output.size());
    } else {
        InflateStream(m, offset, remaining, crypto ? &*crypto : nullptr, emit);
    }
    // Catches a stream that ended short of the stated size and any CRC mismatch. By then the sink
    // has seen all the data, which is why extraction writes under a temporary name first.
    if (produced != m.Size || crc != m.Crc)
        throw ZipError(m.Encrypted
                           ? "Wrong password, or the member " + m.Name +
                                 " is damaged: its CRC does not match"
                           : "The member " + m.Name + " is damaged: its CRC does not match");
}

void ZipReader::Extract(const ZipMember& member, const std::string& target,
                        const std::string& password,
                        const std::function<bool(size_t bytes)>& chunk) const {
    ExtractAt(member, AT_FDCWD, target, password, chunk);
}

void ZipReader::ExtractAt(const ZipMember& member, int folder, const std::string& target,
                          const std::string& password,
                          const std::function<bool(size_t bytes)>& chunk,
                          const std::string& shown) const {
    const std::string& named = shown.empty() ? target : shown;
    const std::string temporary = WorkName(target);
    // O_EXCL and O_NOFOLLOW refuse an existing file or link at the temporary name; 0600 keeps the
    // unverified file private until fchmod sets the member's mode.
    const int out = ::openat(folder, temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        throw ZipError("Cannot create " + named + ": " + std::strerror(errno));
    try {
        Inflate(member, password, [&](const uint8_t* data, size_t size) {
            const size_t piece = size;
            // A full disk first writes short, then fails with its reason.
            while (size > 0) {
                const ssize_t written = ::write(out, data, size);
                // A write interrupted by a signal before it wrote anything is retried.
                if (written < 0 && errno == EINTR)
                    continue;
                // A zero-byte write sets no errno, so it is reported as ENOSPC.
                if (written <= 0)
                    throw ZipError("Cannot write " + named + ": " +
                                   std::strerror(written < 0 ? errno : ENOSPC));
                data += written;
                size -= static_cast<size_t>(written);
            }
            if (chunk && !chunk(piece))
                throw ZipCancelled();
        });
        ::fchmod(out, FileModeOf(member));
        // UTIME_OMIT leaves the access time alone; the modification time is set after the last
        // write so that the writes do not move it.
        const timespec times[2] = {{0, UTIME_OMIT}, TimeOf(member)};
        ::futimens(out, times);
        // close can report a delayed write error, so its result is checked before the rename makes
        // the file visible.
        if (::close(out) != 0)
            throw ZipError("Cannot write " + named + ": " + std::strerror(errno));
    } catch (...) {
        ::close(out);
        ::unlinkat(folder, temporary.c_str(), 0);
        // The cleanup covers ZipCancelled and CRC failures alike, so no partial file remains under
        // either name.
        throw;
    }
    // renameat replaces target in one step; if target is a symbolic link, the link itself is
    // replaced, not followed.
    if (::renameat(folder, temporary.c_str(), folder, target.c_str()) != 0) {
        // errno is saved before unlinkat can overwrite it.
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        throw ZipError("Cannot write " + named + ": " + std::strerror(error));
    }
}

std::string ZipReader::Read(const ZipMember& member, const std::string& password,
                            uint64_t limit) const {
    // Inflate refuses output beyond the stated size, so that size bounds the string: the reserve
    // is exact and the data cannot grow past limit.
    if (member.Size > limit)
        throw ZipError("The member " + member.Name + " is too large to read into memory");
    std::string data;
    data.reserve(static_cast<size_t>(member.Size));
    Inflate(member, password, [&](const uint8_t* bytes, size_t size) {
        data.append(reinterpret_cast<const char*>(bytes), size);
    });
    return data;
}

void ZipReader::Test(const std::string& password) const {
    // Folders are skipped; any other member, even an empty one, is inflated and checked.
    for (const ZipMember& member : members_)
        if (!member.IsFolder())
            TestMember(member, password);
}

void ZipReader::TestMember(const ZipMember& member, const std::string& password,
                           const std::function<bool(size_t bytes)>& chunk) const {
    Inflate(member, password, [&](const uint8_t*, size_t size) {
        if (chunk && !chunk(size))
            throw ZipCancelled();
    });
}

bool IsSafeMemberName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    // start runs up to size inclusive, so the part after the last slash, even an empty one, is
    // examined; e.g. "a/../b" splits into "a", "..", "b" and is refused, while "a/..b" passes.
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace kelvo
