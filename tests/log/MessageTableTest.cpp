/*
 * Checks the message table: its defaults, the exact texts the lookup returns, the fallback for
 * unknown keys, translation files that replace some texts, and lookups that race a language
 * change. The table is one shared instance, so the fixture clears any loaded translation after
 * each test, and the translation test switches back to the default language itself.
 */
#include "log/MessageTable.h"
#include "log/MessageTableDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace kelvo;

namespace {

class MessageTableTest : public ::testing::Test {
protected:
    // Without this, a translation loaded by one test would change the texts that later tests
    // expect.
    void TearDown() override { MessageTable::Instance().ClearTranslation(); }
};

} // namespace

TEST_F(MessageTableTest, HoldsEveryKeyOnce) {
    // Collecting the keys in a set drops duplicates, so the set's size matching the list's size
    // proves that each key appears once.
    std::set<std::string> keys;
    for (const MessageDefault& entry : MessageDefaults())
        keys.insert(entry.key);
    // The 233 of the table, then five of ours.
    EXPECT_EQ(MessageDefaults().size(), 238u);
    EXPECT_EQ(keys.size(), 238u);
    // The live table holds exactly as many texts as there are defaults.
    EXPECT_EQ(MessageTable::Instance().AllTexts().size(), 238u);
    EXPECT_EQ(MessageDefaults().front().key, std::string("_DecryptPassword"));
    // Index 232 is the last of the first 233 entries, and index 233 is the first of the five added
    // after them.
    EXPECT_EQ(MessageDefaults()[232].key, std::string("_AbortFileInUse"));
    EXPECT_EQ(MessageDefaults()[233].key, std::string("_ArchiveDamaged"));
    EXPECT_EQ(MessageDefaults()[234].key, std::string("_UnsafeNameSkipped"));
    EXPECT_EQ(MessageDefaults().back().key, std::string("_ProxyMethodRefused"));
}

TEST_F(MessageTableTest, AccessorsAddTheirBlanks) {
    // Leading and trailing blanks, quotes, backslashes and CR LF pairs must come back exactly,
    // since callers join these texts to other strings.
    const std::pair<const char*, const char*> cases[] = {
        {"_kb", " KB"},
        {"_CreatedOn", " Created on:  "},
        {"_SelectWorkingDays", "Select working days:  "},
        {"_At", "  at "},
        {"_Stopped", "  stopped by user!"},
        {"_Err", "ERROR:  "},
        {"_Warn", "WARNING: "},
        {"_LoginIncorrect", "Login incorrect.\r\n"},
        {"_WantToOverWrite",
         "There is another file with the same name! \r\n Do you want to overwrite?"},
        {"_FatalErrorOnAdding", "Fatal error on adding file \"%s\" to archive!"},
        {"_MailNotificationNamed", " report for backup task \""},
        {"_TaskNameNotDefault", "A task can't have the name: \"default\"."},
        {"cFile", "File \""},
        {"cNotFound", "\" not found."},
        {"cAddPrefix", "Added   :  "},
        {"DLL_DIR", "..\\Dll"},
        {"BACKUP_MESS_WAITING", "Waiting for tasks to complete ... "},
        {"AppName", "Kelvo Backup"},
    };
    for (const auto& [key, text] : cases)
        EXPECT_EQ(Msg(key), text) << key;
    // The result is a std::string, so it joins a literal with plus: "0" and " KB" give "0 KB".
    EXPECT_EQ("0" + Msg("_kb"), "0 KB");
}

TEST_F(MessageTableTest, UnknownKeyNeverFails) {
    // A missing key comes back as itself, not as an empty string or an exception.
    EXPECT_EQ(Msg("_NoSuchKey"), "_NoSuchKey");
}

TEST_F(MessageTableTest, TranslationReplacesASubsetAndKeepsDecoration) {
    const std::string folder = test::MakeTempFolder("lang");
    // The file mixes a comment line starting with a semicolon, a line without an equals sign, a
    // key the table lacks and an escaped CR LF, so that each case is exercised.
    test::WriteFile(folder + "/1031.lng", "; German\r\n_kb=KiB\r\n_Never=Nie.\r\n"
                                          "_LoginIncorrect=Anmeldung falsch.\\r\\n\r\n"
                                          "cFile=Datei \"\r\nnot a line\r\n_Bogus=x\r\n");
    MessageTable::Instance().SetLanguage(1031, folder);
    EXPECT_EQ(MessageTable::Instance().Language(), 1031);
    // The translated word replaces the text, but the default's leading blank stays, which gives "
    // KiB".
    EXPECT_EQ(Msg("_kb"), " KiB");
    EXPECT_EQ(Msg("_Never"), "Nie.");
    // The backslash-r backslash-n written in the file becomes a real CR and LF.
    EXPECT_EQ(Msg("_LoginIncorrect"), "Anmeldung falsch.\r\n");
    EXPECT_EQ(Msg("cFile"), "File \""); // only the built-in text exists
    EXPECT_EQ(Msg("_mb"), " MB");       // not translated: default
    EXPECT_EQ(Msg("_Bogus"), "_Bogus"); // a translation adds no keys

    // With no file for the language, the table falls back to every default.
    MessageTable::Instance().SetLanguage(1049, folder); // no such file
    EXPECT_EQ(Msg("_kb"), " KB");
    MessageTable::Instance().SetLanguage(MessageTable::kDefaultLanguage, folder);
}

TEST_F(MessageTableTest, LookupsRunWhileTheLanguageChanges) {
    const std::string folder = test::MakeTempFolder("lang");
    test::WriteFile(folder + "/1031.lng", "_Never=Nie.\n");
    std::atomic<bool> stop{false};
    // Each lookup must see either the whole default or the whole translation, and nothing else,
    // while the main thread swaps languages.
    std::thread reader([&] {
        while (!stop) {
            const std::string text = Msg("_Never");
            ASSERT_TRUE(text == "Never." || text == "Nie.") << text;
        }
    });
    for (int i = 0; i < 200; ++i)
        MessageTable::Instance().SetLanguage(i % 2 ? 1031 : 1033, folder);
    stop = true;
    reader.join();
}
