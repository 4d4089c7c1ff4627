/*
 * Imports a hand-written task file through the command-line program, lists it and checks the JSON
 * that show prints, then feeds import a series of damaged or unsafe files. Each test gets a fresh
 * data folder and media folder from the fixture, and every run gets its own empty configuration
 * folder. A task must be imported before list or show can see it, and the Tasks folder is checked
 * after each refusal to prove that nothing was written. The settings in the JSON are read back
 * through Python, and passwords are compared both masked and in clear.
 */
#include "TaskSpec.h"
#include "crypto/StoredPassword.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;
using test::JsonValue;
using test::ProcessResult;
using test::RunProcess;

namespace {

// Each test gets its own temporary folders, so no task or template copy carries over from one test
// to the next.
class TaskCommandsTest : public ::testing::Test {
protected:
    std::string home = test::MakeTempFolder("home");
    std::string media = test::MakeTempFolder("media");

    // Puts the program path and --home in front of the caller's arguments, so every run works on
    // this test's data folder. A new config folder is made for each call, so no run can see
    // settings left by another.
    ProcessResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {KELVO_CLI, "--home", home});
        return RunProcess(args, {{"XDG_CONFIG_HOME", test::MakeTempFolder("config")}});
    }
};

const char* const kTaskFile =
    "<XML><GENERAL><Type bCount=\"4\">0</Type><Priority>High</Priority><Enabled>true</Enabled>"
    "<Name>Laptop</Name><ArchiveFolderName>LaptopArchive</ArchiveFolderName><a/><b/><c/><d/>"
    "<SetCollision purge=\"5\">stack</SetCollision><e/><f/><g/><h/><i/>"
    "<OnError-show play=\"true\">Tray</OnError-show><j/><k/><l/>"
    "<SOneTimeRun date=\"46000\" time=\"0.75\">x</SOneTimeRun></GENERAL>"
    "<SOURCE><AlsoFoldersMAsk>true</AlsoFoldersMAsk><ExcludeTemp>false</ExcludeTemp>"
    "<InclusionMask>*.*</InclusionMask><ExclusionMask></ExclusionMask>"
    "<folder><path>/home/ann/Data</path><username>ann</username><password>lan</password>"
    "</folder><file special=\"2\" info=\"Inbox\"><path>/home/ann/mail.mbox</path></file></SOURCE>"
    "<DESTINATION><root dtype=\"1\" rb=\"3\"><path>/backup</path><ConnName>Office</ConnName>"
    "<Host>ftp.example</Host><Pass>PASS</Pass></root>"
    "<archive security=\"Zip\" password=\"ZIP\" split=\"700000000\">true</archive><list/>"
    "<st><stack>Laptop 1</stack></st></DESTINATION>"
    "<REGISTRY><key><name>Prefs</name><path>HKEY_CURRENT_USER\\Software\\X</path></key>"
    "</REGISTRY></XML>";

// The file keeps its two passwords only in stored, encrypted form, as the program does.
std::string TaskFileText() {
    std::string text = kTaskFile;
    // find returns the first match; the case-sensitive search skips the "<Pass>" tag and hits only
    // the element's text. The ZIP search below likewise skips security="Zip".
    text.replace(text.find("PASS"), 4, EncryptString("ftp secret"));
    text.replace(text.find("ZIP"), 3, EncryptString("zip secret"));
    return text;
}

} // namespace

TEST_F(TaskCommandsTest, ImportListAndShowATask) {
    test::WriteFile(media + "/Laptop.kbt", TaskFileText());
    ProcessResult imported = Cli({"import", media + "/Laptop.kbt"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "Imported Laptop\n");
    EXPECT_TRUE(test::Exists(home + "/Tasks/Laptop.kbt"));

    ProcessResult listed = Cli({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // The leading newline makes sure that Laptop starts a row of its own below the header, not
    // only that the name appears somewhere.
    EXPECT_NE(listed.out.find("\nLaptop\tbackup\t"), std::string::npos) << listed.out;

    ProcessResult shown = Cli({"show", "Laptop"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const std::string& j = shown.out;
    // PLUGINS is expected even though the file has no such section, so show always prints it.
    EXPECT_EQ(JsonValue(j, "sorted(d)"),
              "['DESTINATION', 'GENERAL', 'PLUGINS', 'REGISTRY', 'SOURCE']");
    // An attribute is shown as "element.attribute". Numeric and boolean texts come back typed: 4,
    // 5 and True, not strings.
    EXPECT_EQ(JsonValue(j, "d['GENERAL']['Priority'], d['GENERAL']['Type.bCount']"), "('High', 4)");
    EXPECT_EQ(JsonValue(j, "d['GENERAL']['SetCollision.purge'], d['GENERAL']['OnError-show.play']"),
              "(5, True)");
    EXPECT_EQ(JsonValue(j, "d['GENERAL']['SOneTimeRun.date'], d['GENERAL']['SOneTimeRun.time']"),
              "(46000, 0.75)");
    EXPECT_EQ(JsonValue(j, "len(d['GENERAL'])"), "59"); // 46 elements and 13 attributes
    EXPECT_EQ(
        JsonValue(j, "d['SOURCE']['folders'][0]['path'], d['SOURCE']['folders'][0]['password']"),
        "('/home/ann/Data', '***')");
    EXPECT_EQ(JsonValue(j, "d['SOURCE']['files'][0]['special'], d['SOURCE']['files'][0]['info']"),
              "(2, 'Inbox')");
    EXPECT_EQ(JsonValue(j, "d['DESTINATION']['root.rb'], d['DESTINATION']['ftp']['Host']"),
              "(3, 'ftp.example')");
    // Without --show-passwords every stored password is printed as '***'. The second show below
    // must give back the decrypted texts.
    EXPECT_EQ(JsonValue(j, "d['DESTINATION']['ftp']['Pass'], d['DESTINATION']['archive.password']"),
              "('***', '***')");
    EXPECT_EQ(JsonValue(j, "d['DESTINATION']['archive.split'], d['DESTINATION']['stacks']"),
              "(700000000, ['Laptop 1'])");
    // A lone value prints with Python's str, so it has no quotes, unlike the tuples above. The C++
    // "\\" is one backslash in the output.
    EXPECT_EQ(JsonValue(j, "d['REGISTRY'][0]['path']"), "HKEY_CURRENT_USER\\Software\\X");

    ProcessResult clear = Cli({"show", "Laptop", "--show-passwords"});
    EXPECT_EQ(JsonValue(clear.out,
                        "d['DESTINATION']['ftp']['Pass'], d['DESTINATION']['archive.password']"),
              "('ftp secret', 'zip secret')");
}

TEST_F(TaskCommandsTest, ImportRefusesAKnownNameAndShowAnUnknownTask) {
    test::WriteFile(media + "/Laptop.kbt", TaskFileText());
    ASSERT_EQ(Cli({"import", media + "/Laptop.kbt"}).exitCode, 0);
    const ProcessResult again = Cli({"import", media + "/Laptop.kbt"});
    EXPECT_EQ(again.exitCode, 2);
    // The message is compared byte for byte, spelling included.
    EXPECT_EQ(again.err, "There is allready a backup task with the same name (Laptop)!\n");
    // An unknown task in show exits with 64, while a failed import exits with 2.
    EXPECT_EQ(Cli({"show", "Nobody"}).exitCode, 64);
    EXPECT_EQ(Cli({"import", media + "/missing.kbt"}).exitCode, 2);
}

TEST_F(TaskCommandsTest, AFreshDataFolderGetsTheTemplate) {
    // The first command on an empty data folder copies the installed template to
    // Tasks/default.kbt. The two checks pick out its default collision and counter settings.
    ASSERT_EQ(Cli({"list"}).exitCode, 0);
    const std::string copied = test::ReadFile(home + "/Tasks/default.kbt");
    EXPECT_NE(copied.find("<SetCollision purge=\"3\">stack</SetCollision>"), std::string::npos);
    EXPECT_NE(copied.find("<Type bCount=\"0\" rCount=\"0\">0</Type>"), std::string::npos);
}

TEST_F(TaskCommandsTest, ImportRefusesWhatIsNoTaskAndRegistersATaskUnderItsName) {
    const std::string valid = TaskFileText();
    // Replaces only the first occurrence of from, in valid or in a text given as the third
    // argument, so two calls can be nested. A missing from makes replace throw std::out_of_range.
    auto with = [&](const std::string& from, const std::string& to,
                    std::string text = std::string()) {
        if (text.empty())
            text = valid;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string says;
    };
    const std::vector<Case> refused = {
        {"an empty file", "", "is no task file: line 1: "},
        {"plain text", "shopping list\nmilk\n", "is no task file: "},
        {"random bytes", std::string("\x89PNG\r\n\x1a\n\0\0\xff", 12), "is no task file: "},
        {"a truncated task", valid.substr(0, valid.size() / 2), "is no task file: line 1: "},
        {"another document", "<html><body>hi</body></html>", "is no task file: its document is"},
        {"no destination", with("</DESTINATION>", "</OTHER>", with("<DESTINATION>", "<OTHER>")),
         "it has no <DESTINATION> section"},
        {"a set name that leads out", with("LaptopArchive", "../../escape"),
         "The backup set name \"../../escape\" cannot be used"},
        {"a control character in the name", with("<Name>Laptop", "<Name>Lap\x01top"),
         "cannot be used: a task name may not"},
        {"a source below ~", with("/home/ann/Data", "~/Data"),
         "The source folder \"~/Data\" is not an absolute path"},
        {"an unknown storage form", with("dtype=\"1\"", "dtype=\"9\""),
         "The task's storage form (dtype 9) is unknown"},
        {"a blank name", with("<Name>Laptop", "<Name>   "), "a task name may not be blank"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        test::WriteFile(media + "/In.kbt", c.text);
        const ProcessResult run = Cli({"import", media + "/In.kbt"});
        EXPECT_EQ(run.exitCode, 2) << run.out;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // After each refusal the Tasks folder must hold only the template copy, with no task file
        // and no log.
        EXPECT_TRUE(test::ListFolder(home + "/Tasks") == std::vector<std::string>{"default.kbt"})
            << "nothing half-registered";
        // The name's first letters are searched for, so that the variants with a blank name or a
        // control character are caught too.
        EXPECT_EQ(Cli({"list"}).out.find("Lap"), std::string::npos);
    }
    // A valid task in a file of another name is registered under its own name.
    test::WriteFile(media + "/renamed copy.kbt", valid);
    const ProcessResult imported = Cli({"import", media + "/renamed copy.kbt"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // Only the task file and the template may exist, so an import that wrote Laptop.log would fail
    // here.
    EXPECT_EQ(test::ListFolder(home + "/Tasks"),
              (std::vector<std::string>{"Laptop.kbt", "default.kbt"}))
        << "the command line's loading writes no log";
    EXPECT_NE(Cli({"list"}).out.find("\nLaptop\t"), std::string::npos);
    EXPECT_EQ(Cli({"show", "Laptop"}).exitCode, 0);
}
