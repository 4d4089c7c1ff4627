/*
 * Tests the tool that turns an encrypted backup container back into the ZIP it holds. Before each
 * test the fixture encrypts a small placeholder ZIP with a known password. Each test then calls
 * DecryptArchiveFile with an input, an output folder and a password. It can also pass a callback
 * that answers the overwrite question and one that receives progress. The checks cover the order
 * of refusals, output naming and replacement, the inner-ZIP check for old containers, a full disk,
 * a stop, and the input a task suggests.
 */
#include "restore/DecryptTool.h"
#include "crypto/Container.h"
#include "log/MessageTable.h"
#include "support/TestEnvironment.h"
#include "support/Version1Container.h"
#include "task/KBT.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>

using namespace kelvo;

namespace {

// Fields are initialised in declaration order, so container is built from folder only because
// folder is declared first; folder and out are fresh temporary folders for every test.
class DecryptToolTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("decrypt");
    std::string out = test::MakeTempFolder("out");
    std::string container = folder + "/backup.kbc";

    // The decrypted output is compared against this exact placeholder text, so it must match the
    // strings the tests read back.
    void SetUp() override {
        test::WriteFile(folder + "/backup.zip", "PK zip bytes");
        EncryptArchive(folder + "/backup.zip", container, "secret");
    }
};

} // namespace

// Each case fails one check. Focus names the field to move to ("output", "password") or is empty
// when the fault is not tied to a field.
TEST_F(DecryptToolTest, TheChecksComeInOrderAndWriteNothing) {
    // A file with the container extension but arbitrary content, so the only fault in its case is
    // the format.
    test::WriteFile(folder + "/plain.kbc", "not a container at all");
    struct Case {
        DecryptRequest request;
        std::string message, focus;
    } cases[] = {
        {{folder + "/missing.kbc", out, "secret"}, "_Please_select_a_valid_input_file", ""},
        {{container, "", "secret"}, "_Output_folder_required", "output"},
        {{container, out, ""}, "_Password_required", "password"},
        {{container, out, "wrong"}, "_InvalidPassword", ""},
        {{folder + "/plain.kbc", out, "secret"}, "_WrongArchiveVersion", ""},
    };
    for (const Case& c : cases) {
        // An empty callback means no overwrite question can be answered; out stays empty here, so
        // none arises.
        const DecryptOutcome outcome = DecryptArchiveFile(c.request, {});
        EXPECT_FALSE(outcome.Decrypted) << c.message;
        EXPECT_EQ(outcome.Message, Msg(c.message));
        EXPECT_EQ(outcome.Focus, c.focus);
        // The output folder must stay empty after every refusal, so no partial or temporary file
        // may remain.
        EXPECT_TRUE(test::ListFolder(out).empty()) << c.message;
    }
}

TEST_F(DecryptToolTest, TheZipTakesTheInputsNameAndReplacesAnOldOneOnlyWhenAllowed) {
    // DecryptedPath replaces a .kbc extension with .zip or adds .zip when there is none, and a
    // trailing slash on the folder is not doubled: "/media/backup" with "/out/" gives
    // "/out/backup.zip".
    EXPECT_EQ(DecryptedPath("/media/backup.kbc", "/out"), "/out/backup.zip");
    EXPECT_EQ(DecryptedPath("/media/backup", "/out/"), "/out/backup.zip");
    const DecryptOutcome first = DecryptArchiveFile({container, out, "secret"}, {});
    ASSERT_TRUE(first.Decrypted) << first.Message;
    EXPECT_EQ(first.Message, Msg("_File_decrypted"));
    EXPECT_EQ(test::ReadFile(out + "/backup.zip"), "PK zip bytes");
    // Decrypting leaves the container in place.
    EXPECT_TRUE(test::Exists(container)) << "the input stays";

    // A ZIP already at the output path forces the overwrite question on the next call.
    test::WriteFile(out + "/backup.zip", "mine");
    std::string asked;
    const DecryptOutcome kept =
        DecryptArchiveFile({container, out, "secret"}, [&](const std::string& q) {
            asked = q;
            return false;
        });
    // Declining the overwrite counts as not decrypted.
    EXPECT_FALSE(kept.Decrypted);
    EXPECT_EQ(asked, Msg("_WantToOverWrite"));
    EXPECT_EQ(test::ReadFile(out + "/backup.zip"), "mine");
    // Yes, but a wrong password: the old ZIP stays until a good one replaces it.
    EXPECT_FALSE(
        DecryptArchiveFile({container, out, "wrong"}, [](auto&) { return true; }).Decrypted);
    // Even with permission to overwrite, a failed password check leaves the existing ZIP
    // untouched.
    EXPECT_EQ(test::ReadFile(out + "/backup.zip"), "mine");
    EXPECT_TRUE(
        DecryptArchiveFile({container, out, "secret"}, [](auto&) { return true; }).Decrypted);
    EXPECT_EQ(test::ReadFile(out + "/backup.zip"), "PK zip bytes");
}

TEST_F(DecryptToolTest, AnOldContainerIsDecryptedOnlyWhenTheZipInsideIsWhole) {
    // Old containers cannot tell a changed byte: the ZIP inside is checked.
    const std::string zip = folder + "/inner.zip";
    const test::ProcessResult made =
        test::RunProcess({"/usr/bin/python3", "-c",
                          "import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                          " z.writestr('a.txt','alpha '*200)\n z.writestr('b.txt','beta')",
                          zip});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string whole = test::ReadFile(zip);
    std::string damaged = whole;
    // zipfile.writestr stores entries uncompressed by default, so "alpha" appears in the bytes;
    // flipping the low bit of one of its letters damages the stored member without changing the
    // archive's length.
    damaged[whole.find("alpha") + 3] ^= 1;
    // One pass with the whole ZIP and one with the damaged copy, each starting from the same
    // files.
    for (const bool intact : {true, false}) {
        SCOPED_TRACE(intact);
        // An "earlier" ZIP at the output path makes the overwrite question arise; the callback
        // always says yes, so only the integrity check can keep the old file.
        test::WriteFile(folder + "/old.zip", "earlier");
        test::WriteFile(out + "/old.zip", "earlier");
        test::WriteFile(folder + "/old.kbc",
                        test::Version1Container(intact ? whole : damaged, "secret", folder));
        const DecryptOutcome outcome =
            DecryptArchiveFile({folder + "/old.kbc", out, "secret"}, [](auto&) { return true; });
        EXPECT_EQ(outcome.Decrypted, intact) << outcome.Message;
        if (intact) {
            EXPECT_EQ(outcome.Message, Msg("_File_decrypted"));
            EXPECT_EQ(test::ReadFile(out + "/old.zip"), whole);
        } else {
            // rfind(…, 0) == 0 is a prefix test: the message starts with the damage text, and
            // details may follow it.
            EXPECT_EQ(outcome.Message.rfind(Msg("_ArchiveDamaged"), 0), 0u) << outcome.Message;
            EXPECT_EQ(test::ReadFile(out + "/old.zip"), "earlier") << "the old one stays";
        }
        // Exactly one file in out in both passes, so no work file is left beside the result.
        EXPECT_EQ(test::ListFolder(out), std::vector<std::string>{"old.zip"});
    }
}

TEST_F(DecryptToolTest, AFullDiskAndAStopLeaveNothingAndSayWhatHappened) {
    // 3 << 20 is 3 MiB of 'z', three times the 1 MiB tmpfs mounted below, so writing must run out
    // of space.
    test::WriteFile(folder + "/large.zip", std::string(3 << 20, 'z'));
    EncryptArchive(folder + "/large.zip", folder + "/large.kbc", "secret");
    const std::string small = test::MakeTempFolder("small");
    // Mounting needs privileges the test may lack; the test is then skipped rather than failed.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system of its own";
    const DecryptOutcome full = DecryptArchiveFile({folder + "/large.kbc", small, "secret"}, {});
    EXPECT_FALSE(full.Decrypted);
    // The error names the final ZIP path and the system text for ENOSPC, even though the write may
    // go to another name first.
    EXPECT_EQ(full.Message, "Cannot write " + small + "/large.zip: " + std::strerror(ENOSPC))
        << "the ZIP asked for, not its work name";
    // Nothing may remain on the full file system after the failure.
    EXPECT_TRUE(test::ListFolder(small).empty());
    ::umount2(small.c_str(), MNT_DETACH);

    // The third argument is a progress callback taking two counts, and returning false asks the
    // decryption to stop.
    const DecryptOutcome stopped = DecryptArchiveFile({folder + "/large.kbc", out, "secret"}, {},
                                                      [](uint64_t, uint64_t) { return false; });
    EXPECT_FALSE(stopped.Decrypted);
    // The outcome reports the text of a ContainerStopped exception rather than throwing it.
    EXPECT_EQ(stopped.Message, ContainerStopped().what());
    EXPECT_TRUE(test::ListFolder(out).empty());
}

// DecryptInputFor joins the destination folder, ArchiveFolderName and ".kbc". With the "stack"
// collision rule it adds a space and the last entry of Stacks, as in "VaultSet 2026-12-12
// 10-00.kbc".
TEST(DecryptInputTest, AnAesTaskPrefillsItsNewestContainer) {
    const std::string tasks = test::MakeTempFolder("tasks");
    KBT task(tasks, "Vault");
    task.FGeneral.ArchiveFolderName = "VaultSet";
    task.FDestination.Folder.SetPath("/media/disk/backups/");
    task.FDestination.dtype = kAesArchive;
    task.FDestination.Archive.FSecurity = "AES";
    task.FGeneral.SetCollision = "replace";
    EXPECT_EQ(DecryptInputFor(task), "/media/disk/backups/VaultSet.kbc");
    task.FGeneral.SetCollision = "stack";
    // The last entry in Stacks is the one taken, so the list is in order of age.
    task.FDestination.Stacks = {"2026-12-01 10-00", "2026-12-12 10-00"};
    EXPECT_EQ(DecryptInputFor(task), "/media/disk/backups/VaultSet 2026-12-12 10-00.kbc");
    task.FDestination.Archive.FSecurity = "Zip";
    task.FDestination.dtype = kZipArchive;
    EXPECT_EQ(DecryptInputFor(task), "") << "only an encrypted archive is decrypted";
}
