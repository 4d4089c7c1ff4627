/*
 * Tests the encrypted archive container. EncryptArchive turns a zip into a container and removes
 * the zip, while DecryptArchive and DecryptArchiveTo write the zip back out or return an error
 * text. Version 2 containers hold a 4-byte version tag, a 64-byte header, and the body in
 * authenticated chunks of up to 65536 bytes, each followed by a 16-byte tag. Older version 1 files
 * and version 2 headers without a check are built here so they stay readable. Further tests cover
 * tampering, progress reports, stopping through a callback and a full disk, and confirm that no
 * partial output is left.
 */
#include "crypto/Container.h"
#include "crypto/StoredPassword.h"
#include "log/MessageTable.h"
#include "support/TestEnvironment.h"
#include "support/Version1Container.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;

namespace {

class ContainerTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("kbc");
    std::string zip = folder + "/A.zip";
    std::string container = folder + "/A.kbc";

    // mt19937 with a fixed seed, so the same size and seed give the same bytes on every run.
    static std::string Bytes(size_t size, unsigned seed = 1) {
        std::mt19937 random(seed);
        std::string data(size, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        return data;
    }
    std::string Version1(const std::string& body, const std::string& password) {
        return test::Version1Container(body, password, folder);
    }
};

// A "2.0" container as written before its header had a check byte: built
// here from the format, so that such files stay readable.
std::string UncheckedVersion2(const std::string& body, const std::string& password) {
    // Header layout used below: bytes 0-3 the tag, 4-6 three parameter bytes, 8-23 the scrypt
    // salt, 24-31 the nonce prefix, and 32-63 the SHA-256 of the second half of the derived key.
    std::string header(64, '\0');
    header.replace(0, 4, "KBC2");
    header[4] = 10;
    header[5] = 8;
    header[6] = 1;
    for (int i = 8; i < 32; ++i)
        header[i] = static_cast<char>(i * 7);
    // scrypt yields 64 bytes: the first 32 are the AES-256 key, and the last 32 are hashed into
    // the header as the password check.
    unsigned char keys[64];
    EXPECT_EQ(EVP_PBE_scrypt(password.data(), password.size(),
                             reinterpret_cast<const unsigned char*>(header.data() + 8), 16, 1024, 8,
                             1, 0, keys, 64),
              1);
    SHA256(keys + 32, 32, reinterpret_cast<unsigned char*>(header.data() + 32));
    // The encrypted version tag comes before the header, so chunks start at offset 4 + 64.
    std::string out = EncryptString("2.0") + header;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // One chunk per 65536 body bytes. An empty body still yields one empty last chunk, and exactly
    // 65536 bytes yield a single chunk, because last is decided by <=.
    for (uint32_t counter = 0, at = 0;; ++counter) {
        const size_t size = std::min<size_t>(body.size() - at, 65536);
        const bool last = body.size() - at <= 65536;
        // Nonce: header bytes 24-31, then the chunk counter big-endian; counter 1 gives 00 00 00
        // 01.
        unsigned char nonce[12];
        std::memcpy(nonce, header.data() + 24, 8);
        for (int i = 0; i < 4; ++i)
            nonce[8 + i] = static_cast<unsigned char>(counter >> (24 - 8 * i));
        const unsigned char flag = last ? 1 : 0;
        std::string chunk(size + 16, '\0');
        int n = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, keys, nonce);
        // The whole header and then the last flag are authenticated but not encrypted, so a
        // changed header, or a chunk read with the wrong flag, fails its tag.
        EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(header.data()),
                          64);
        EVP_EncryptUpdate(ctx, nullptr, &n, &flag, 1);
        auto* data = reinterpret_cast<unsigned char*>(chunk.data());
        if (size > 0)
            EVP_EncryptUpdate(ctx, data, &n,
                              reinterpret_cast<const unsigned char*>(body.data() + at),
                              static_cast<int>(size));
        // GCM adds no padding, so Final writes no data; the 16-byte tag goes straight after the
        // chunk's data.
        EVP_EncryptFinal_ex(ctx, data + size, &n);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, data + size);
        out += chunk;
        at += static_cast<uint32_t>(size);
        if (last)
            break;
    }
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

} // namespace

TEST_F(ContainerTest, AVersion2HeaderWithoutItsCheckIsStillRead) {
    const std::string body = Bytes(70000, 4);
    test::WriteFile(container, UncheckedVersion2(body, "pw"));
    // The check is case sensitive, so "PW" gives the invalid-password message.
    EXPECT_EQ(DecryptArchive(container, "Old.zip", "PW"), Msg("_InvalidPassword"));
    // An empty string means success; 70000 bytes span two chunks.
    ASSERT_EQ(DecryptArchive(container, "Old.zip", "pw"), "");
    EXPECT_EQ(test::ReadFile(folder + "/Old.zip"), body);
}

TEST_F(ContainerTest, Version2RoundTripsEverySize) {
    // Zero, plus sizes on both sides of the 65536 chunk boundary.
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{200000}}) {
        const std::string data = Bytes(size, static_cast<unsigned>(size));
        test::WriteFile(zip, data);
        EncryptArchive(zip, container, "correct horse");
        EXPECT_FALSE(test::Exists(zip)) << "the container replaces the working archive";
        EXPECT_EQ(test::ReadFile(container).substr(0, 4), EncryptString("2.0"));
        // The password text must not appear anywhere in the container.
        EXPECT_EQ(test::ReadFile(container).find("correct horse"), std::string::npos);
        EXPECT_EQ(DecryptArchive(container, "Restored.zip", "correct horse"), "") << size;
        EXPECT_EQ(test::ReadFile(folder + "/Restored.zip"), data) << size;
    }
}

TEST_F(ContainerTest, Version2DetectsEveryKindOfTampering) {
    test::WriteFile(zip, Bytes(150000));
    EncryptArchive(zip, container, "pw");
    const std::string good = test::ReadFile(container);
    const std::string damaged = Msg("_ArchiveDamaged");
    struct Case {
        const char* what;
        std::string data;
        std::string password;
        std::string expected;
    };
    std::string flipped = good, salt = good, verifier = good, swapped = good;
    // Byte 100000 lies inside the second chunk, which spans 65620 to 131171.
    flipped[100000] ^= 1;
    // Offset 4 + 10 is header byte 10, inside the salt.
    salt[4 + 10] ^= 1;
    // The header's check has seven bits: one changed verifier in 128 passes
    // it and reads as a wrong password. Of two different changes, one is
    // found (all but once in 16384 containers).
    verifier[4 + 40] ^= 4;
    test::WriteFile(container, verifier);
    // If the flipped bit happens to pass the check, a different verifier bit is used instead.
    if (DecryptArchive(container, "Out.zip", "pw") == Msg("_InvalidPassword")) {
        verifier = good;
        verifier[4 + 41] ^= 8;
    }
    // A chunk on disk is 65536 data bytes plus its 16-byte tag; the first chunk starts after the
    // 4-byte tag and the 64-byte header.
    const size_t record = 65536 + 16, first = 4 + 64;
    // Swaps the first two chunks, so each is read under the other's counter.
    swapped.replace(first, record, good.substr(first + record, record));
    swapped.replace(first + record, record, good.substr(first, record));
    // The 150000-byte body makes three chunks; cutting at first + 2 * record keeps two, neither
    // flagged last. "only the tag" keeps just the 4-byte version tag.
    const Case cases[] = {
        {"wrong password", good, "PW", Msg("_InvalidPassword")},
        {"changed byte", flipped, "pw", damaged},
        {"changed salt", salt, "pw", damaged},
        {"changed verifier", verifier, "pw", damaged},
        {"truncated inside a chunk", good.substr(0, good.size() - 100), "pw", damaged},
        {"a whole chunk missing", good.substr(0, first + 2 * record), "pw", damaged},
        {"extended", good + "more", "pw", damaged},
        {"chunks swapped", swapped, "pw", damaged},
        {"only the tag", good.substr(0, 4), "pw", damaged},
    };
    for (const Case& c : cases) {
        test::WriteFile(container, c.data);
        const std::string error = DecryptArchive(container, "Out.zip", c.password);
        EXPECT_EQ(error, c.expected) << c.what;
        // No case may leave output behind.
        EXPECT_FALSE(test::Exists(folder + "/Out.zip")) << c.what;
    }
}

TEST_F(ContainerTest, Version1FilesOfOlderInstallationsStayReadable) {
    for (size_t size : {size_t{1000}, size_t{16}, size_t{7}, size_t{70000}}) {
        const std::string body = Bytes(size, 9);
        for (const std::string password : {"abc", "abcd", "a longer pass phrase"}) {
            const std::string file = Version1(body, password);
            // The header is the tag and the password check, the body the zip's size.
            const size_t check = 4 * ((password.size() + 2) / 3);
            // "a longer pass phrase" has 20 characters: 4 * (22 / 3) = 28 check bytes, so the file
            // holds 4 + 28 + size bytes.
            EXPECT_EQ(file.size(), 4 + check + size);
            test::WriteFile(container, file);
            EXPECT_EQ(DecryptArchive(container, "Old.zip", password), "") << size << password;
            EXPECT_EQ(test::ReadFile(folder + "/Old.zip"), body) << size << password;
            // A wrong password is rejected even after the right one has worked.
            EXPECT_EQ(DecryptArchive(container, "Old.zip", "nope"), Msg("_InvalidPassword"));
        }
    }
    // Fixes the check length at 4 bytes for three characters and 8 for four.
    EXPECT_EQ(4 * ((std::string("abc").size() + 2) / 3), 4u);
    EXPECT_EQ(4 * ((std::string("abcd").size() + 2) / 3), 8u);
}

TEST_F(ContainerTest, AnEmptyVersion1PasswordPassesItsCheck) {
    const std::string body = Bytes(1000, 2);
    test::WriteFile(container, EncryptString("1.0") + body); // no password check at all
    // For an empty password the check length is 4 * (2 / 3) = 0, so the body follows the tag
    // directly.
    EXPECT_EQ(DecryptArchive(container, "Empty.zip", ""), "");
    EXPECT_EQ(test::ReadFile(folder + "/Empty.zip").size(), 1000u);
}

TEST_F(ContainerTest, OtherFilesAreNoContainers) {
    test::WriteFile(container, "PK\x03\x04 a zip, not a container");
    // A zip and a missing file both give the version error, and nothing is written.
    EXPECT_EQ(DecryptArchive(container, "X.zip", "pw"), "Wrong archive version!");
    EXPECT_EQ(DecryptArchive(folder + "/missing.kbc", "X.zip", "pw"), "Wrong archive version!");
    EXPECT_FALSE(test::Exists(folder + "/X.zip"));
}

TEST_F(ContainerTest, ALongDecryptionIsFollowedAndStopsAtOnceLeavingNothing) {
    // A large archive of zeros, made sparse: encrypted and decrypted fast enough.
    const uint64_t size = uint64_t{256} << 20;
    test::WriteFile(zip, "");
    // truncate extends the empty file to 256 MiB of zeros without writing them.
    ASSERT_EQ(::truncate(zip.c_str(), static_cast<off_t>(size)), 0);
    EncryptArchive(zip, container, "pw");
    const std::string out = test::MakeTempFolder("out");
    std::vector<uint64_t> told;
    std::chrono::steady_clock::time_point asked;
    EXPECT_THROW(DecryptArchiveTo(container, out + "/A.zip", "pw",
                                  [&](uint64_t done, uint64_t total) {
                                      // The total counts the whole container: 4 tag bytes, 64
                                      // header bytes and 16 per chunk (4096 chunks here) on top of
                                      // the data.
                                      EXPECT_EQ(total, size + 4 + 64 + 16 * (size >> 16));
                                      told.push_back(done);
                                      // Four reports continue. The fifth notes the time and
                                      // returns false, and the throw must follow within a second.
                                      if (told.size() < 5)
                                          return true;
                                      asked = std::chrono::steady_clock::now();
                                      return false;
                                  }),
                 ContainerStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    ASSERT_EQ(told.size(), 5u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LT(told.back(), uint64_t{16} << 20) << "told in pieces, not at the end";
    EXPECT_TRUE(test::ListFolder(out).empty()) << "no half-made archive";

    // Unstopped, the last word is the whole size.
    told.clear();
    ASSERT_EQ(DecryptArchiveTo(container, out + "/A.zip", "pw",
                               [&](uint64_t done, uint64_t) {
                                   told.push_back(done);
                                   return true;
                               }),
              "");
    EXPECT_GT(told.size(), 100u);
    struct stat info {};
    ASSERT_EQ(::stat(container.c_str(), &info), 0);
    // The final report equals the container's size on disk.
    EXPECT_EQ(told.back(), static_cast<uint64_t>(info.st_size));
}

TEST_F(ContainerTest, AFullDiskIsSaidAsSuchAndNotAsADamagedContainer) {
    const std::string small = test::MakeTempFolder("small");
    // Mounting a 1 MiB tmpfs needs privileges; without them the test is skipped.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system of its own";
    // 3 MiB of random data cannot fit, so the write fails with ENOSPC, and the error names the
    // path and the system's message.
    test::WriteFile(zip, Bytes(3 << 20));
    EncryptArchive(zip, container, "pw");
    const std::string error = DecryptArchiveTo(container, small + "/A.zip", "pw");
    EXPECT_EQ(error, "Cannot write " + small + "/A.zip: " + std::strerror(ENOSPC));
    EXPECT_TRUE(test::ListFolder(small).empty()) << "nothing half-made is left";
    ::umount2(small.c_str(), MNT_DETACH);
}

TEST_F(ContainerTest, ALongEncryptionStopsAtOnceAndLeavesTheArchive) {
    test::WriteFile(zip, "");
    // 64 MiB of sparse zeros.
    ASSERT_EQ(::truncate(zip.c_str(), off_t{64} << 20), 0);
    int asked = 0;
    // A ContainerKey is built once from the password and passed instead of the text. The callback
    // takes no arguments and stops the run when it returns false on its third call.
    ContainerKey key("pw");
    EXPECT_THROW(EncryptArchive(zip, container, key, [&] { return ++asked < 3; }),
                 ContainerStopped);
    EXPECT_EQ(asked, 3) << "asked about once a megabyte";
    EXPECT_EQ(test::ListFolder(folder), std::vector<std::string>{"A.zip"})
        << "the archive stays, no container is left";
}
