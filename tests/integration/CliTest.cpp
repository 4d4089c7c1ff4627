/*
 * Runs the built command-line binary as a child process against temporary folders and checks the
 * messages table, the options command, usage errors, registry import and export, and the help
 * text. Each test gets its own home and config folder; Cli adds the binary path and points
 * XDG_CONFIG_HOME at the config folder, so a logon entry the program might write lands where a
 * test can look for it. The options tests pass --home so the options files live in the temporary
 * home, where the per-user file and the shared KelvoBackup.ini can be read or written directly.
 * Usage errors must exit with 64 and leave the files unchanged.
 */
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace kelvo;
using test::ProcessResult;
using test::ReadFile;
using test::RunProcess;

namespace {

class CliTest : public ::testing::Test {
protected:
    // Members are set up again for each test, so every test starts with empty folders.
    std::string home = test::MakeTempFolder("home");
    std::string config = test::MakeTempFolder("config");

    ProcessResult Cli(std::vector<std::string> args) {
        // The binary path must come first as the program name; the config override keeps the real
        // user's config folder untouched.
        args.insert(args.begin(), KELVO_CLI);
        return RunProcess(args, {{"XDG_CONFIG_HOME", config}});
    }
    // The per-user options file is named after the login name, so the name of the user running the
    // tests is part of the path.
    std::string PerUserFile() { return home + "/" + UserName() + "_KelvoBackup.ini"; }
    static std::string UserName() {
        // Takes the text up to the first newline; if none is printed, find returns npos and substr
        // keeps the whole output.
        ProcessResult who = RunProcess({"/usr/bin/id", "-un"});
        return who.out.substr(0, who.out.find('\n'));
    }
};

// getline drops each '\n', so a final newline adds no empty last line, while a '\r' stays part of
// its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(CliTest, MessagesPrintsTheWholeTableAsJsonLines) {
    const ProcessResult result = Cli({"messages"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    // The exact count pins the whole table: a lost or extra message fails here.
    ASSERT_EQ(lines.size(), 238u);
    EXPECT_EQ(lines.front(), R"({"key": "_DecryptPassword", "text": "Decrypt password"})");
    // These entries hold a CRLF, a quote and a backslash, so they check that the JSON escapes each
    // of them.
    const std::string expected[] = {
        R"({"key": "_LoginIncorrect", "text": "Login incorrect.\r\n"})",
        R"({"key": "_CreatedOn", "text": " Created on:  "})",
        R"({"key": "cFile", "text": "File \""})",
        R"({"key": "DLL_DIR", "text": "..\\Dll"})",
        R"({"key": "_SelectWorkingDays", "text": "Select working days:  "})",
    };
    for (const std::string& line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // Every line is valid JSON with exactly these two members.
    const ProcessResult check = RunProcess(
        {"/usr/bin/python3", "-c",
         "import json,sys\nfor l in sys.stdin: o=json.loads(l); assert list(o)==['key','text'], o"},
        {}, result.out);
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

TEST_F(CliTest, OptionsOnAFreshFolderShowsDefaultsAndSetSavesThePerUserFile) {
    // A fresh home has no options file, so every shown value is a default.
    ProcessResult shown = Cli({"--home", home, "options"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"WindowsStartup\": true,"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\"SMTPPort\": 25,"), std::string::npos);
    EXPECT_FALSE(test::Exists(PerUserFile())); // showing writes nothing

    // The lower-case smtpport shows that key names are matched without regard to case.
    ProcessResult set = Cli({"--home", home, "options", "set", "SMTPServer=mail.example.org",
                             "smtpport=2525", "LimitLog=true", "TemporaryPath=/var/tmp/kelvo"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const std::string ini = ReadFile(PerUserFile());
    // Set options are written under their section with LF line ends, and the boolean LimitLog is
    // written as 1.
    EXPECT_NE(ini.find("[e-mail Notification]\nSMTPServer=mail.example.org\nSMTPPort=2525\n"),
              std::string::npos)
        << ini;
    EXPECT_NE(ini.find("LimitLog=1\n"), std::string::npos);
    // The desktop program is not installed beside this one: no logon entry for it.
    EXPECT_FALSE(test::Exists(config + "/autostart/kelvobackup.desktop"));
    // A negative wait, a port above 65535, a zero timeout and a path starting with a tilde are
    // each refused.
    for (const char* wrong :
         {"WaitXMinutes=-5", "SMTPPort=70000", "StallTimeout=0", "TemporaryPath=~/tmp"}) {
        const ProcessResult refused = Cli({"--home", home, "options", "set", wrong});
        EXPECT_EQ(refused.exitCode, 64) << wrong;
        EXPECT_NE(refused.err.find(" must be "), std::string::npos) << refused.err;
    }
    // The refusals leave the file byte for byte as the valid set left it.
    EXPECT_EQ(ReadFile(PerUserFile()), ini) << "nothing changed";

    shown = Cli({"--home", home, "options"});
    EXPECT_NE(shown.out.find("\"SMTPServer\": \"mail.example.org\","), std::string::npos);
    EXPECT_NE(shown.out.find("\"TemporaryPath\": \"/var/tmp/kelvo\","), std::string::npos);
    // The shown options, now holding a hostname and a path, must still parse as one JSON value.
    const ProcessResult valid = RunProcess(
        {"/usr/bin/python3", "-c", "import json,sys; json.load(sys.stdin)"}, {}, shown.out);
    EXPECT_EQ(valid.exitCode, 0) << shown.out;
}

TEST_F(CliTest, OptionsFollowTheSharedFileUntilThePerUserOneIsWritten) {
    // A shared file with CRLF line ends is read while no per-user file exists.
    test::WriteFile(home + "/KelvoBackup.ini", "[MAIN]\r\nWaitXMinutes=4\r\n"
                                               "[GENERAL]\r\nWindowsStartup=0\r\n");
    ProcessResult shown = Cli({"--home", home, "options"});
    EXPECT_NE(shown.out.find("\"WaitXMinutes\": 4,"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\"WindowsStartup\": false,"), std::string::npos);

    // The first set writes the per-user file and copies the values shown from the shared file into
    // it, such as WaitXMinutes=4.
    ASSERT_EQ(Cli({"--home", home, "options", "set", "FromName=Backups"}).exitCode, 0);
    EXPECT_NE(ReadFile(PerUserFile()).find("WaitXMinutes=4\n"), std::string::npos);
    EXPECT_FALSE(test::Exists(config + "/autostart/kelvobackup.desktop"));
    // Once the per-user file exists, later changes to the shared file are not shown.
    test::WriteFile(home + "/KelvoBackup.ini", "[MAIN]\r\nWaitXMinutes=9\r\n");
    shown = Cli({"--home", home, "options"});
    EXPECT_NE(shown.out.find("\"WaitXMinutes\": 4,"), std::string::npos);
    EXPECT_NE(shown.out.find("\"FromName\": \"Backups\""), std::string::npos);
}

TEST_F(CliTest, BadUsageExitsWith64AndChangesNothing) {
    // An unknown key, a non-numeric port, a key without a value, an unknown command and no
    // arguments at all each exit with 64.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--home", home, "options", "set", "NoSuchKey=1"},
          std::vector<std::string>{"--home", home, "options", "set", "SMTPPort=many"},
          std::vector<std::string>{"--home", home, "options", "set", "WindowsStartup"},
          std::vector<std::string>{"no-such-command"}, std::vector<std::string>{}}) {
        const ProcessResult result = Cli(args);
        EXPECT_EQ(result.exitCode, 64) << result.out << result.err;
    }
    // None of the refused calls creates the per-user file.
    EXPECT_FALSE(test::Exists(PerUserFile()));
    EXPECT_NE(
        Cli({"--home", home, "no-such-command"}).err.find("Unknown command \"no-such-command\""),
        std::string::npos);
}

TEST_F(CliTest, RegistryImportAndExportGoThroughTheStore) {
    const std::string file = home + "/in.reg";
    // The dword is written in lower-case hex here and comes back in upper case from export.
    test::WriteFile(file,
                    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\CliTest]\r\n\"A\"=\"x\"\r\n"
                    "\"N\"=dword:0000000a\r\n");
    const ProcessResult imported = Cli({"registry", "import", file});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    const ProcessResult shown = Cli({"registry", "export", "HKEY_CURRENT_USER\\Software\\CliTest"});
    EXPECT_EQ(shown.out, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\CliTest]\r\n\"A\"=\"x\"\r\n"
                         "\"N\"=dword:0000000A\r\n");
    // Exporting to a file writes the same text as exporting to standard output.
    ASSERT_EQ(Cli({"registry", "export", "HKEY_CURRENT_USER\\Software\\CliTest", home + "/out.reg"})
                  .exitCode,
              0);
    EXPECT_EQ(ReadFile(home + "/out.reg"), shown.out);
    const ProcessResult missing = Cli({"registry", "import", home + "/none.reg"});
    // A missing import file is a failure (2), not a usage error, and it is reported by path.
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "File \"" + home + "/none.reg\" not found.\n");
}

// Every command's help ends with an example of that command, and the
// program's help lists them all.
TEST_F(CliTest, EveryCommandsHelpEndsWithAnExample) {
    const ProcessResult help = Cli({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::vector<std::string> lines = Lines(help.out);
    // Command lines follow the "Subcommands:" heading up to the first empty line.
    auto first = std::find(lines.begin(), lines.end(), "Subcommands:");
    ASSERT_NE(first, lines.end());
    int commands = 0;
    for (auto line = first + 1; line != lines.end() && !line->empty(); ++line) {
        // Only lines indented by exactly two spaces start a command; more deeply indented lines
        // are skipped.
        if (!line->starts_with("  ") || (*line)[2] == ' ')
            continue;
        // The name runs from column 2 to the next space, so "  check  ..." gives "check".
        const std::string name = line->substr(2, line->find(' ', 2) - 2);
        SCOPED_TRACE(name);
        ++commands;
        const ProcessResult own = Cli({name, "--help"});
        EXPECT_EQ(own.exitCode, 0);
        const std::string example = "kelvobackup-cli " + name;
        EXPECT_NE(own.out.find("Example: " + example), std::string::npos) << own.out;
        // The example must also appear as an indented line of the overall help.
        EXPECT_NE(help.out.find("\n  " + example), std::string::npos);
    }
    // A lower bound on commands, so a help text this loop could not parse cannot pass with no
    // commands checked.
    EXPECT_GT(commands, 15);
}
