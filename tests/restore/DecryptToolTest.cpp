#include "restore/DecryptTool.h"
#include "crypto/Container.h"
#include "log/MessageTable.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

class DecryptToolTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("decrypt");
    std::string out = test::MakeTempFolder("out");
    std::string container = folder + "/backup.kbc";

    void SetUp() override {
        test::WriteFile(folder + "/backup.zip", "PK zip bytes");
        EncryptArchive(folder + "/backup.zip", container, "secret");
    }
};

} // namespace

TEST_F(DecryptToolTest, TheChecksComeInOrderAndWriteNothing) {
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
        const DecryptOutcome outcome = DecryptArchiveFile(c.request, {});
        EXPECT_FALSE(outcome.Decrypted) << c.message;
        EXPECT_EQ(outcome.Message, Msg(c.message));
        EXPECT_EQ(outcome.Focus, c.focus);
        EXPECT_TRUE(test::ListFolder(out).empty()) << c.message;
    }
}

TEST_F(DecryptToolTest, TheZipTakesTheInputsNameAndReplacesAnOldOneOnlyWhenAllowed) {
    EXPECT_EQ(DecryptedPath("/media/backup.kbc", "/out"), "/out/backup.zip");
    EXPECT_EQ(DecryptedPath("/media/backup", "/out/"), "/out/backup.zip");
    const DecryptOutcome first = DecryptArchiveFile({container, out, "secret"}, {});
    ASSERT_TRUE(first.Decrypted) << first.Message;
    EXPECT_EQ(first.Message, Msg("_File_decrypted"));
    EXPECT_EQ(test::ReadFile(out + "/backup.zip"), "PK zip bytes");
    EXPECT_TRUE(test::Exists(container)) << "the input stays";

    test::WriteFile(out + "/backup.zip", "mine");
    std::string asked;
    const DecryptOutcome kept =
        DecryptArchiveFile({container, out, "secret"}, [&](const std::string& q) {
            asked = q;
            return false;
        });
    EXPECT_FALSE(kept.Decrypted);
    EXPECT_EQ(asked, Msg("_WantToOverWrite"));
    EXPECT_EQ(test::ReadFile(out + "/backup.zip"), "mine");
    // Yes, but a wrong password: the old ZIP stays until a good one replaces it.
    EXPECT_FALSE(
        DecryptArchiveFile({container, out, "wrong"}, [](auto&) { return true; }).Decrypted);
    EXPECT_EQ(test::ReadFile(out + "/backup.zip"), "mine");
    EXPECT_TRUE(
        DecryptArchiveFile({container, out, "secret"}, [](auto&) { return true; }).Decrypted);
    EXPECT_EQ(test::ReadFile(out + "/backup.zip"), "PK zip bytes");
}
