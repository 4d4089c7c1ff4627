/*
 * Writes and reads the encrypted backup container. Writing puts down a tag, a 64-byte header
 * (scrypt parameters, salt, nonce prefix, key verifier and header check) and then the archive in
 * AES-256-GCM records of at most 64 KiB plus a 16-byte tag. Each record is authenticated together
 * with the whole header and a last-record flag. ContainerKey runs the costly scrypt derivation on
 * its own thread, so EncryptArchive only has to Take the result. Decryption reads the tag, takes
 * the version 1 path (CBC behind a stored password check) or the version 2 path, and writes
 * through WriteBehind into a temporary file that is renamed over the output only when everything
 * verified. The shared fuzzing flag lowers the scrypt cost and caches the last derivation.
 */
#include "crypto/Container.h"
#include "util/WorkName.h"

#include "crypto/Cfb8Cipher.h"
#include "crypto/StoredPassword.h"
#include "log/MessageTable.h"
#include "util/WriteBehind.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

namespace {

// Plaintext per record; every version 2 record except the last is kChunk + kTag = 65552 bytes in
// the file.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kTag = 16;
constexpr char kMagic[4] = {'K', 'B', 'C', '2'};
// Parameters written outside fuzzing: N = 2^16 and r = 8, so scrypt needs 128 * 65536 * 8 bytes =
// 64 MiB.
constexpr uint8_t kLogN = 16, kR = 8, kP = 1;
// The smallest log2 N a reader accepts, and the only one used while fuzzing.
constexpr uint8_t kLeastLogN = 10;

// See FastKeyDerivationForFuzzing.
std::atomic<bool> fuzzing{false};

// Header of version "2.0" after the tag: magic, log2 N, r, p, header check,
// salt, nonce prefix, verifier.
struct Header {
    // Layout: 0-3 magic, 4 log2 N, 5 r, 6 p, 7 header check, 8-23 salt, 24-31 nonce prefix, 32-63
    // verifier.
    std::array<uint8_t, 64> bytes{};
    uint8_t& logN() { return bytes[4]; }
    uint8_t& r() { return bytes[5]; }
    uint8_t& p() { return bytes[6]; }
    uint8_t* salt() { return bytes.data() + 8; }
    uint8_t* nonce() { return bytes.data() + 24; }
    uint8_t* verifier() { return bytes.data() + 32; }
};

// The output could not be written: the disk's fault, not the container's.
struct WriteError : std::runtime_error {
    // Kept apart from std::runtime_error so that DecryptArchiveTo reports a failed write as such
    // rather than as a damaged container.
    explicit WriteError(const std::string& reason) : std::runtime_error(reason) {}
};

class File {
public:
    // A failed open leaves fd_ at -1, which Open reports and the destructor skips; mode 0600
    // matters only when O_CREAT is passed.
    File(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0600)) {}
    ~File() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool Open() const { return fd_ >= 0; }
    // Answers 0 when fstat fails.
    uint64_t Size() const {
        struct stat info {};
        return ::fstat(fd_, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    }
    // Fills as much of the buffer as the file has left.
    size_t Read(uint8_t* data, size_t size) {
        size_t done = 0;
        while (done < size) {
            // Short reads are continued and EINTR is retried; 0 means end of file, so callers
            // compare the returned count with what they asked for.
            const ssize_t n = ::read(fd_, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::runtime_error(std::string("Cannot read: ") + std::strerror(errno));
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        return done;
    }
    void Write(const uint8_t* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes is treated like an error, which ends the loop.
            if (n <= 0)
                throw WriteError(std::strerror(errno));
            data += n;
            size -= static_cast<size_t>(n);
        }
    }
    void Close() {
        // fd_ is cleared first so the destructor never closes the descriptor a second time, even
        // when fsync or close throws.
        const int fd = fd_;
        fd_ = -1;
        // fsync comes before close so the data is on disk before a rename publishes the file.
        if (::fsync(fd) != 0 || ::close(fd) != 0)
            throw WriteError(std::strerror(errno));
    }

private:
    int fd_;
};

struct CipherContext {
    // One OpenSSL context per object, freed with it; Seal reinitialises it for every record.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// 64 bytes of scrypt: the body key, then the verifier's key.
std::array<uint8_t, 64> DeriveKeys(const std::string& password, Header& header) {
    // Fuzzing: the last derivation is kept, so that the inputs that only
    // change the body cost no derivation at all.
    static std::mutex lastLock;
    // The cache is read and written only while fuzzing, and only with lastLock held.
    static std::string lastInput;
    static std::array<uint8_t, 64> lastKeys{};
    // The cache key is the password, a NUL, and header bytes 0-23, which hold the scrypt
    // parameters and the salt.
    const std::string input =
        password + '\0' + std::string(reinterpret_cast<const char*>(header.bytes.data()), 24);
    // The lock is taken only when fuzzing and is then held until return.
    std::unique_lock last(lastLock, std::defer_lock);
    if (fuzzing) {
        last.lock();
        if (input == lastInput)
            return lastKeys;
    }
    std::array<uint8_t, 64> keys{};
    const uint64_t n = 1ull << header.logN();
    // Estimate: 128 * N * r * p plus 1 MiB; the defaults give 64 MiB + 1 MiB. The limit passed to
    // scrypt adds another 64 MiB on top.
    const uint64_t memory = 128ull * n * header.r() * header.p() + (1u << 20);
    if (EVP_PBE_scrypt(password.data(), password.size(), header.salt(), 16, n, header.r(),
                       header.p(), memory + (64u << 20), keys.data(), keys.size()) != 1)
        throw std::runtime_error("Cannot derive the container key");
    if (fuzzing) {
        lastInput = input;
        lastKeys = keys;
    }
    return keys;
}

// Without it a changed salt or verifier would pass for a wrong password.
// Seven bits of the header's hash with the high bit set; headers written
// before the check have 0 there.
uint8_t HeaderCheck(const Header& header) {
    // Byte 7 is zeroed on a copy so the check does not cover itself.
    std::array<uint8_t, 64> bytes = header.bytes;
    bytes[7] = 0;
    uint8_t hash[32];
    SHA256(bytes.data(), bytes.size(), hash);
    // The high bit keeps a written check from ever being 0, the value a reader takes as "no
    // check". For example, a hash starting with 0x3c gives 0xbc.
    return static_cast<uint8_t>(0x80 | (hash[0] & 0x7f));
}

void Verifier(const std::array<uint8_t, 64>& keys, uint8_t* out) {
    // Only the second 32 key bytes are hashed, so the stored verifier comes from bytes that are
    // not used as the body key.
    SHA256(keys.data() + 32, 32, out);
}

// The 8-byte prefix, then the counter big-endian; counter 1 gives final bytes 00 00 00 01.
std::array<uint8_t, 12> Nonce(Header& header, uint32_t counter) {
    std::array<uint8_t, 12> nonce{};
    std::memcpy(nonce.data(), header.nonce(), 8);
    for (int i = 0; i < 4; ++i)
        nonce[8 + i] = static_cast<uint8_t>(counter >> (24 - 8 * i));
    return nonce;
}

// One chunk in place; the header and the last-chunk flag are authenticated with it.
bool Seal(EVP_CIPHER_CTX* ctx, const uint8_t* key, Header& header, uint32_t counter, bool last,
          uint8_t* data, size_t size, uint8_t* tag, bool encrypt) {
    const auto nonce = Nonce(header, counter);
    const uint8_t flag = last ? 1 : 0;
    int n = 0;
    // The additional data is the 64 header bytes and then the flag, so a reordered record, a
    // truncated file or a changed header fails the tag.
    if (EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nonce.data(), encrypt) != 1 ||
        EVP_CipherUpdate(ctx, nullptr, &n, header.bytes.data(), header.bytes.size()) != 1 ||
        EVP_CipherUpdate(ctx, nullptr, &n, &flag, 1) != 1)
        return false;
    // An empty final record skips the update and is still tagged.
    if (size > 0 && EVP_CipherUpdate(ctx, data, &n, data, static_cast<int>(size)) != 1)
        return false;
    // When decrypting, the expected tag must be set before Final, which then fails on a mismatch.
    if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag) != 1)
        return false;
    uint8_t rest[16];
    if (EVP_CipherFinal_ex(ctx, rest, &n) != 1)
        return false;
    // When encrypting, the tag exists only after Final; GCM's Final writes no bytes, so rest is
    // scratch space.
    return !encrypt || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, tag) == 1;
}

std::string OutputPath(const std::string& containerPath, const std::string& outputName) {
    // The container's folder, slash included, plus the last path part of outputName: "a/b.kbc"
    // with "x/y.zip" gives "a/y.zip". With no slash in outputName, npos + 1 wraps to 0 and the
    // whole name is used.
    const size_t slash = containerPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : containerPath.substr(0, slash + 1);
    return folder + outputName.substr(outputName.rfind('/') + 1);
}

std::string Temporary(const std::string& path) {
    return WorkName(path);
}

// Version "1.0": AES-256-CBC over full blocks, the tail xor-ed with AES of the
// last cipher block; chaining runs across the whole body.
void DecryptVersion1(File& in, uint64_t bodySize, const std::string& password, WriteBehind& out,
                     const std::function<void()>& piece) {
    const Cfb8Cipher::Key key = Cfb8Cipher::KeyFromSha512(password);
    // The IV is AES of an all-zero block under the password's key.
    Cfb8Cipher::Block chain = Cfb8Cipher::EncryptBlock(key, {});
    CipherContext cbc;
    if (EVP_DecryptInit_ex(cbc.ctx, EVP_aes_256_cbc(), nullptr, key.data(), chain.data()) != 1)
        throw std::runtime_error("Cannot prepare the AES cipher");
    EVP_CIPHER_CTX_set_padding(cbc.ctx, 0);
    std::vector<uint8_t> input(kChunk), output(kChunk + 16);
    // Full blocks only; a 100-byte body gives 96 bytes here and a 4-byte tail.
    uint64_t full = bodySize - bodySize % 16;
    while (full > 0) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(full, kChunk));
        if (in.Read(input.data(), take) != take)
            throw std::runtime_error("The container ends early");
        int n = 0;
        // Every chunk is a multiple of 16 bytes, so with padding off all of it comes out at once.
        EVP_DecryptUpdate(cbc.ctx, output.data(), &n, input.data(), static_cast<int>(take));
        out.Write(output.data(), static_cast<size_t>(n));
        // The last cipher block is kept because the tail's keystream is derived from it.
        std::memcpy(chain.data(), input.data() + take - 16, 16);
        full -= take;
        piece();
    }
    const size_t tail = static_cast<size_t>(bodySize % 16);
    if (tail > 0) {
        uint8_t bytes[16];
        if (in.Read(bytes, tail) != tail)
            throw std::runtime_error("The container ends early");
        // For a body shorter than 16 bytes, chain is still the IV.
        const Cfb8Cipher::Block stream = Cfb8Cipher::EncryptBlock(key, chain);
        for (size_t i = 0; i < tail; ++i)
            bytes[i] ^= stream[i];
        out.Write(bytes, tail);
    }
}

// Version "2.0": answers false when anything does not verify.
bool DecryptVersion2(File& in, uint64_t rest, const std::string& password, WriteBehind& out,
                     bool& wrongPassword, const std::function<void()>& piece) {
    Header header;
    // rest excludes the 4-byte tag and must hold at least the header and one record tag.
    if (rest < header.bytes.size() + kTag || in.Read(header.bytes.data(), 64) != 64 ||
        std::memcmp(header.bytes.data(), kMagic, 4) != 0)
        return false;
    rest -= 64;
    // Parameters that would take unbounded memory or time are damage, not a password.
    const uint8_t mostLogN = fuzzing ? kLeastLogN : 20;
    if (header.logN() < kLeastLogN || header.logN() > mostLogN || header.r() < 1 ||
        header.r() > (fuzzing ? 1 : 16) || header.p() < 1 || header.p() > 4 ||
        128ull * (1ull << header.logN()) * header.r() > (512u << 20) ||
        (header.bytes[7] != 0 && header.bytes[7] != HeaderCheck(header)))
        return false;
    const auto keys = DeriveKeys(password, header);
    uint8_t verifier[32];
    Verifier(keys, verifier);
    // A constant-time compare; this mismatch is the only case reported as a wrong password.
    if (CRYPTO_memcmp(verifier, header.verifier(), 32) != 0) {
        wrongPassword = true;
        return false;
    }
    CipherContext gcm;
    for (uint32_t counter = 0;; ++counter) {
        // For example, rest 70000 gives a 65552-byte record and then a 4448-byte last record. An
        // extended file changes which record is last, so its tag fails.
        const bool last = rest <= kChunk + kTag;
        const size_t size = last ? static_cast<size_t>(rest) : kChunk + kTag;
        uint8_t* record = out.Room(size); // decrypted in place, the tag cut off
        // A record shorter than a tag cannot be genuine and counts as damage.
        if (size < kTag || in.Read(record, size) != size)
            return false;
        rest -= size;
        if (!Seal(gcm.ctx, keys.data(), header, counter, last, record, size - kTag,
                  record + size - kTag, false))
            return false;
        // Only the plaintext is committed, so the tag bytes never reach the output.
        out.Commit(size - kTag);
        if (last)
            return true;
        piece();
        // Record 2^32 would reuse counter 0's nonce, so it is refused.
        if (counter == UINT32_MAX)
            return false;
    }
}

// The body of version "2.0": every chunk sealed in place in the output.
void EncryptChunks(File& in, const std::array<uint8_t, 64>& keys, Header& header, WriteBehind& out,
                   const std::function<bool()>& keepGoing) {
    CipherContext gcm;
    // The size is fixed here; the archive reading short, or having a byte left afterwards, raises
    // "changed".
    uint64_t left = in.Size();
    for (uint32_t counter = 0;; ++counter) {
        // A 131072-byte archive gives two full records, the second one marked last.
        const bool last = left <= kChunk; // an empty archive is one empty chunk
        const size_t size = last ? static_cast<size_t>(left) : kChunk;
        uint8_t* chunk = out.Room(size + kTag);
        if (in.Read(chunk, size) != size)
            throw std::runtime_error("The archive changed while it was encrypted");
        if (!Seal(gcm.ctx, keys.data(), header, counter, last, chunk, size, chunk + size, true))
            throw std::runtime_error("AES cipher failed");
        out.Commit(size + kTag);
        left -= size;
        if (last)
            break;
        // Asked every 16 records, that is, every MiB.
        if (keepGoing && counter % 16 == 15 && !keepGoing())
            throw ContainerStopped();
    }
    // After the last record, a further read must find end of file.
    uint8_t more;
    if (in.Read(&more, 1) != 0)
        throw std::runtime_error("The archive changed while it was encrypted");
}

} // namespace

struct ContainerKey::Derived {
    std::array<uint8_t, 64> header{}; // the bytes of a Header
    std::array<uint8_t, 64> keys{};
    // The key material is wiped whenever a Derived is destroyed, including one that was never
    // taken.
    ~Derived() { OPENSSL_cleanse(keys.data(), keys.size()); }
};

struct ContainerKey::State {
    // Valid until Take consumes it.
    std::future<std::unique_ptr<Derived>> future;
};

namespace {

std::unique_ptr<ContainerKey::Derived> Derive(const std::string& password) {
    auto derived = std::make_unique<ContainerKey::Derived>();
    Header header;
    std::memcpy(header.bytes.data(), kMagic, 4);
    header.logN() = fuzzing ? kLeastLogN : kLogN;
    header.r() = fuzzing ? 1 : kR;
    header.p() = kP;
    if (RAND_bytes(header.salt(), 16) != 1 || RAND_bytes(header.nonce(), 8) != 1)
        throw std::runtime_error("No random numbers for the container");
    derived->keys = DeriveKeys(password, header);
    // The verifier needs the keys, and the check hashes the verifier, so these two steps must come
    // in this order.
    Verifier(derived->keys, header.verifier());
    header.bytes[7] = HeaderCheck(header);
    derived->header = header.bytes;
    return derived;
}

} // namespace

// The password is captured by value and the derivation starts at once on its own thread.
ContainerKey::ContainerKey(const std::string& password)
    : state_(std::make_unique<State>(
          State{std::async(std::launch::async, [password] { return Derive(password); })})) {}

ContainerKey::~ContainerKey() {
    // An untaken key still finishes its derivation before destruction; the result is then dropped
    // and cleansed.
    if (state_->future.valid())
        state_->future.wait();
}

std::unique_ptr<ContainerKey::Derived> ContainerKey::Take() {
    if (!state_->future.valid())
        throw std::runtime_error("The container key was used already");
    // get leaves the future invalid, so a second Take raises; a failed derivation rethrows its
    // exception here.
    return state_->future.get();
}

void EncryptArchive(const std::string& zipPath, const std::string& containerPath,
                    const std::string& password) {
    // Derives and waits at once, with no overlap with building the archive.
    ContainerKey key(password);
    EncryptArchive(zipPath, containerPath, key);
}

void EncryptArchive(const std::string& zipPath, const std::string& containerPath, ContainerKey& key,
                    const std::function<bool()>& keepGoing) {
    File in(zipPath, O_RDONLY);
    if (!in.Open())
        throw std::runtime_error("Cannot open " + zipPath + ": " + std::strerror(errno));
    const std::unique_ptr<ContainerKey::Derived> derived = key.Take();
    Header header;
    header.bytes = derived->header;
    const std::string temporary = Temporary(containerPath);
    try {
        // With O_EXCL and O_NOFOLLOW, an existing file or symlink at the work name makes the open
        // fail.
        File out(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
        if (!out.Open())
            throw std::runtime_error("Cannot create " + containerPath + ": " +
                                     std::strerror(errno));
        WriteBehind behind([&](const uint8_t* data, size_t size) { out.Write(data, size); });
        // Order: tag, header, records, flush, fsync and close, then rename over the container.
        const std::string tag = EncryptString("2.0");
        behind.Write(reinterpret_cast<const uint8_t*>(tag.data()), tag.size());
        behind.Write(header.bytes.data(), header.bytes.size());
        EncryptChunks(in, derived->keys, header, behind, keepGoing);
        behind.Flush();
        out.Close();
        if (::rename(temporary.c_str(), containerPath.c_str()) != 0)
            throw std::runtime_error("Cannot write " + containerPath + ": " + std::strerror(errno));
    } catch (...) {
        ::unlink(temporary.c_str());
        // Any failure, ContainerStopped included, removes the temporary file and leaves the
        // archive in place.
        throw;
    }
    ::unlink(zipPath.c_str()); // the container replaces the working archive
}

std::string DecryptArchive(const std::string& containerPath, const std::string& outputName,
                           const std::string& password) {
    return DecryptArchiveTo(containerPath, OutputPath(containerPath, outputName), password);
}

bool IsVersion1Container(const std::string& path) {
    File in(path, O_RDONLY);
    std::array<uint8_t, 4> tag{};
    // False when the file cannot be opened or is shorter than 4 bytes.
    return in.Open() && in.Read(tag.data(), 4) == 4 &&
           std::string(tag.begin(), tag.end()) == EncryptString("1.0");
}

namespace {

// The body after the tag into the output; answers the message of a wrong
// password or a damaged container, empty when it all decrypted.
std::string DecryptBody(File& in, uint64_t size, bool version1, const std::string& password,
                        WriteBehind& behind, const std::function<void()>& piece) {
    if (version1) {
        // Version 1 stores EncryptString(password) right after the tag, so the password is checked
        // by comparing the two.
        const std::string check = EncryptString(password);
        std::string stored(check.size(), '\0');
        if (size < 4 + check.size() ||
            in.Read(reinterpret_cast<uint8_t*>(stored.data()), stored.size()) != stored.size() ||
            stored != check)
            return Msg("_InvalidPassword");
        // Body size: the total minus the tag and the stored password.
        DecryptVersion1(in, size - 4 - check.size(), password, behind, piece);
        return {};
    }
    bool wrongPassword = false;
    if (!DecryptVersion2(in, size - 4, password, behind, wrongPassword, piece))
        return Msg(wrongPassword ? "_InvalidPassword" : "_ArchiveDamaged");
    return {};
}

} // namespace

std::string DecryptArchiveTo(const std::string& containerPath, const std::string& output,
                             const std::string& password, const ContainerProgress& progress) {
    File in(containerPath, O_RDONLY);
    // An unopenable container answers a message instead of raising.
    if (!in.Open())
        return Msg("_WrongArchiveVersion");
    const uint64_t size = in.Size();
    std::array<uint8_t, 4> tag{};
    if (in.Read(tag.data(), 4) != 4)
        return Msg("_WrongArchiveVersion");
    const std::string read(tag.begin(), tag.end());
    const bool version1 = read == EncryptString("1.0"), version2 = read == EncryptString("2.0");
    if (!version1 && !version2)
        return Msg("_WrongArchiveVersion");
    const std::string temporary = Temporary(output);
    File out(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    // Unlike the other failures, an uncreatable output raises.
    if (!out.Open())
        throw std::runtime_error("Cannot create " + output + ": " + std::strerror(errno));
    // Told about once a megabyte, which a stop request is answered within.
    uint64_t done = 4, told = 0;
    bool stopped = false;
    const auto piece = [&] {
        done = std::min(size, done + kChunk);
        if (progress && done - told >= (1u << 20)) {
            told = done;
            if (!progress(done, size)) {
                // The flag is needed because the std::exception handler below catches
                // ContainerStopped and would turn it into "damaged".
                stopped = true;
                throw ContainerStopped();
            }
        }
    };
    std::string error;
    try {
        WriteBehind behind([&](const uint8_t* data, size_t size) { out.Write(data, size); });
        error = DecryptBody(in, size, version1, password, behind, piece);
        // Flushed and synced only on success; on any error the temporary file is removed below.
        if (error.empty()) {
            behind.Flush();
            out.Close();
        }
    } catch (const WriteError& failure) {
        error = "Cannot write " + output + ": " + failure.what();
    } catch (const std::exception&) {
        error = Msg("_ArchiveDamaged");
    }
    if (stopped || !error.empty() || ::rename(temporary.c_str(), output.c_str()) != 0) {
        ::unlink(temporary.c_str());
        if (stopped)
            throw ContainerStopped();
        // With no error set, the failure was the rename, so errno describes it.
        return error.empty() ? "Cannot write " + output + ": " + std::strerror(errno) : error;
    }
    if (progress)
        progress(size, size);
    return {};
}

void FastKeyDerivationForFuzzing() {
    // Must be set before any key or container is made to take effect for them.
    fuzzing = true;
}

} // namespace kelvo
