/*
 * Tests TIORegistry, which turns keys of a registry store into REGEDIT4 text lines and reads such
 * text back into a store. The fixture fills one current-user key with a value of each type and a
 * small tree of subkeys. Its Export helper sends the output to the exporter's RegistryData lines
 * rather than to a file. The import tests read either such lines or a .reg file into a second,
 * empty store, so that what comes back can be compared with what was written.
 */
#include "sources/IORegistry.h"
#include "platform/posix/FileRegistryStore.h"
#include "sources/Reg.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

constexpr RegRoot kUser = RegRoot::CurrentUser;

class IORegistryTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("registry");
    FileRegistryStore store{folder + "/user", folder + "/system"};
    // A second pair of folders that starts empty and only ever receives imports, so every value
    // found in it came through Import.
    FileRegistryStore other{folder + "/other-user", folder + "/other-system"};

    void SetUp() override {
        const std::string key = "Software\\Example";
        ASSERT_TRUE(store.CreateKey(kUser, key));
        store.SetValue(kUser, key, RegValue::Text("", "default"));
        store.SetValue(kUser, key, RegValue::Text("Path", "C:\\a \"b\"", RegType::ExpandString));
        store.SetValue(kUser, key, RegValue::DWord("One", 1));
        store.SetValue(kUser, key, RegValue::DWord("All", 0xFFFFFFFFu));
        // Two bytes with an embedded zero, so the length is passed explicitly; a std::string built
        // from the bare literal would stop at the zero.
        store.SetValue(kUser, key, RegValue::Binary("Bytes", std::string("\x00\xAB", 2)));
        store.SetValue(kUser, key, RegValue::Binary("Empty", ""));
        store.SetValue(kUser, key, RegValue::QWord("Big", 0x0102030405060708ull));
        // Created out of name order, with y before x, while the expected output lists keys sorted,
        // so the order cannot come from creation.
        for (const char* child : {"b", "a", "a\\y", "a\\x", "a\\x\\z", "b\\w"})
            store.CreateKey(kUser, key + "\\" + child);
    }
    std::vector<std::string> Export(const std::string& path, bool subKeys = true) {
        TIORegistry exporter(store);
        exporter.ExportDestination = TExportImport::eiProperty;
        exporter.IncludeSubKeys = subKeys;
        // Splits "HKEY_CURRENT_USER\Software\Example" at the first backslash into the root name
        // and "\Software\Example"; the key part keeps its leading backslash, and a bare root gives
        // an empty key.
        const size_t at = path.find('\\');
        EXPECT_TRUE(
            exporter.Export(path.substr(0, at), at == std::string::npos ? "" : path.substr(at)));
        return exporter.RegistryData;
    }
};

} // namespace

TEST_F(IORegistryTest, ValuesAreWrittenByTypeWithoutEscapes) {
    // With subkeys off, only this key's values are written, yet its direct children still appear
    // as empty headers. Quotes inside Path stay unescaped, and the QWord 0x0102030405060708 is
    // written as hex(b) bytes, lowest first: 08,07,...,01.
    const std::vector<std::string> lines = Export("HKEY_CURRENT_USER\\Software\\Example", false);
    const std::vector<std::string> expected = {
        "REGEDIT4",
        "",
        "[HKEY_CURRENT_USER\\Software\\Example]",
        "\"\"=\"default\"",
        "\"Path\"=\"C:\\a \"b\"\"",
        "\"One\"=dword:00000001",
        "\"All\"=dword:FFFFFFFF",
        "\"Bytes\"=hex:00,AB",
        "\"Empty\"=",
        "\"Big\"=hex(b):08,07,06,05,04,03,02,01",
        "",
        "[HKEY_CURRENT_USER\\Software\\Example\\a]",
        "",
        "[HKEY_CURRENT_USER\\Software\\Example\\b]",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(IORegistryTest, KeysComeChildrenFirstThenBelowTheFirstChild) {
    std::vector<std::string> keys;
    // substr(35) drops the 35 characters of "[HKEY_CURRENT_USER\Software\Example" (18 + 9 + 8), so
    // only the relative tail and the closing bracket remain.
    for (const std::string& line : Export("HKEY_CURRENT_USER\\Software\\Example"))
        if (!line.empty() && line.front() == '[')
            keys.push_back(line.substr(35)); // after [HKEY_CURRENT_USER\Software\Example
    // Each key's children are listed together before the export descends into each of them in
    // turn, so a\x\z, below the first child, comes before b\w.
    EXPECT_EQ(keys, (std::vector<std::string>{"]", "\\a]", "\\b]", "\\a\\x]", "\\a\\y]",
                                              "\\a\\x\\z]", "\\b\\w]"}));
    const std::vector<std::string> root = Export("HKEY_CURRENT_USER");
    ASSERT_GE(root.size(), 3u);
    // A bare root is written with a trailing backslash after "REGEDIT4" and a blank line, and its
    // first child follows after one more blank line.
    EXPECT_EQ(root[2], "[HKEY_CURRENT_USER\\]");
    EXPECT_EQ(root[4], "[HKEY_CURRENT_USER\\Software]");
}

TEST_F(IORegistryTest, TheTasksFileHoldsOneBlockPerKeyAndImportsBack) {
    store.CreateKey(kUser, "Software\\Second");
    store.SetValue(kUser, "Software\\Second", RegValue::Text("Name", "two"));
    TRegCollection keys;
    keys.Add({"Example", "", "HKEY_CURRENT_USER\\Software\\Example"});
    keys.Add({"Second", "", "HKEY_CURRENT_USER\\Software\\Second"});
    keys.RegistryFile = folder + "/set/Registry.reg";
    ExportRegistryKeys(keys, store, {});
    const std::string text = test::ReadFile(keys.RegistryFile);
    // Lines inside a block end in a bare "\r", and each block ends in "\r\r\n"; rfind(..., 0) == 0
    // checks that the text starts with the first block.
    EXPECT_EQ(text.rfind("REGEDIT4\r\r[HKEY_CURRENT_USER\\Software\\Example]\r", 0), 0u) << text;
    EXPECT_NE(
        text.find(
            "\r\r\nREGEDIT4\r\r[HKEY_CURRENT_USER\\Software\\Second]\r\"Name\"=\"two\"\r\r\n"),
        std::string::npos)
        << text;

    // Importing the file into the empty store must rebuild both keys, the whole subtree and every
    // value type.
    TIORegistry(other).Import(keys.RegistryFile);
    const std::string key = "Software\\Example";
    EXPECT_EQ(other.GetValue(kUser, key, ""), RegValue::Text("", "default"));
    EXPECT_EQ(other.GetValue(kUser, key, "Path"), RegValue::Text("Path", "C:\\a b")); // quotes go
    EXPECT_EQ(other.GetValue(kUser, key, "All"), RegValue::DWord("All", 0xFFFFFFFFu));
    EXPECT_EQ(other.GetValue(kUser, key, "Bytes"),
              RegValue::Binary("Bytes", std::string("\x00\xAB", 2)));
    EXPECT_EQ(other.GetValue(kUser, key, "Big"), RegValue::QWord("Big", 0x0102030405060708ull));
    // The exported line "Empty"= carries no type, so the empty binary value comes back as empty
    // text.
    EXPECT_EQ(other.GetValue(kUser, key, "Empty"), RegValue::Text("Empty", ""));
    EXPECT_TRUE(other.KeyExists(kUser, key + "\\a\\x\\z"));
    EXPECT_EQ(other.GetValue(kUser, "Software\\Second", "Name"), RegValue::Text("Name", "two"));
}

TEST_F(IORegistryTest, ImportTakesUnknownRootsAsTheUsersAndNamesAMissingFile) {
    TIORegistry importer(other);
    importer.ImportSource = TExportImport::eiProperty;
    // A comment line, leading spaces and an unparsable line are passed over, and an unknown root
    // is taken as the current user's.
    importer.RegistryData = {"REGEDIT4", "; a comment", "[HKEY_NOWHERE\\Software\\X]",
                             "  \"A\"=\"1\"", "garbage"};
    // With ImportSource set to eiProperty, RegistryData is read and the path argument goes unused.
    EXPECT_TRUE(importer.Import(""));
    EXPECT_EQ(other.GetValue(kUser, "Software\\X", "A"), RegValue::Text("A", "1"));
    TIORegistry fromFile(other);
    try {
        // A missing file throws std::runtime_error naming the path instead of returning false.
        fromFile.Import(folder + "/none.reg");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "File \"" + folder + "/none.reg\" not found.");
    }
}

TEST_F(IORegistryTest, AnAbortKeepsWhatWasCollected) {
    TIORegistry exporter(store);
    exporter.ExportDestination = TExportImport::eiProperty;
    int calls = 0;
    // The callback sets abort from its fourth call on; the lines gathered until then stay in
    // RegistryData and Export still reports success.
    exporter.OnAbortEvent = [&](bool& abort) { abort = ++calls > 3; };
    EXPECT_TRUE(exporter.Export("HKEY_CURRENT_USER", "\\Software\\Example"));
    EXPECT_EQ(exporter.RegistryData,
              (std::vector<std::string>{"REGEDIT4", "", "[HKEY_CURRENT_USER\\Software\\Example]",
                                        "\"\"=\"default\""}));
}
