// Tasks made, changed and removed through the command line, without XML:
// each form backs up and restores, show and new round-trip, and every
// refusal leaves the registry as it was.
#include "Faults.h"
#include "TaskSpec.h"

#include "support/FtpServer.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Builds on CliRunTest, which gives each test a data folder, a media folder, a source tree with
// a.txt, Sub/b.txt and Sub/c.doc, a destination folder and a temporary folder set in the options.
class TaskEditCommandTest : public CliRunTest {
protected:
    // Base-class members are built before this initializer runs, so media already holds its
    // folder.
    std::string passwordFile = media + "/password";

    void SetUp() override {
        // The base SetUp must run first: it sets the temporary path and makes the source tree that
        // this adds to.
        CliRunTest::SetUp();
        WriteFile(passwordFile, "s3cret\n");
        // The file is 300003 bytes, more than the 65536-byte parts of the Split row and big enough
        // to span several chunks of an archive.
        WriteFile(source + "/Sub/large.bin", std::string(300000, 'x') + "end");
    }
    ProcessResult New(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), {"new", name});
        return Cli(args);
    }
    std::string List() { return Cli({"list"}).out; }
    // The settings as show prints them, without what differs between two
    // tasks of the same settings: their names, identifiers and creation.
    std::string Settings(const std::string& name) {
        std::string shown = Cli({"show", name}).out;
        std::string kept;
        std::istringstream lines(shown);
        // Drops any line that names one of the four keys. This depends on show printing one key
        // per line, so a copy made under another name compares equal to its original.
        for (std::string line; std::getline(lines, line);)
            if (line.find("\"Name\"") == std::string::npos &&
                line.find("\"ArchiveFolderName\"") == std::string::npos &&
                line.find("\"TaskGUID\"") == std::string::npos &&
                line.find("\"CreateDate\"") == std::string::npos)
                kept += line + "\n";
        return kept;
    }
};

} // namespace

TEST_F(TaskEditCommandTest, EachFormMadeWithoutXmlBacksUpAndRestores) {
    // The server serves a temporary folder of its own, and the Ftp row reaches it on the port it
    // reports.
    FtpServer server(MakeTempFolder("ftp"));
    WriteFile(media + "/ftp-password", "pw\n");
    const std::string port = std::to_string(server.Port());
    struct Row {
        const char* name;
        std::vector<std::string> args;
        // Stacked makes three runs, one more than its SetCollision.purge=2 keeps, so its restore
        // happens after older sets were purged.
        int runs = 1;
    } rows[] = {
        {"Plain", {}},
        {"Zip", {"archive=true"}},
        {"ZipPassword", {"archive.security=Zip", "--password-file", passwordFile}},
        {"Aes", {"archive.security=AES", "--password-file", passwordFile}},
        {"Split", {"archive.split=65536"}},
        {"Stacked", {"SetCollision=stack", "SetCollision.purge=2"}, 3},
        {"Ftp",
         {"root.rb=3", "ftp.Host=127.0.0.1", "ftp.Port=" + port, "ftp.UserName=u", "ftp.InitDir=/",
          "ftp.PsvMode=true", "--ftp-password-file", media + "/ftp-password"}},
    };
    // The tree is taken before any row runs, and every row must restore exactly this tree.
    const std::vector<std::string> original = Tree(source);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--source", source});
        // The Ftp row gets no --dest, since its target is the server folder given by ftp.InitDir.
        if (row.name != std::string("Ftp"))
            args.insert(args.end(), {"--dest", destination + "/" + row.name});
        const ProcessResult made = New(row.name, args);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        for (int run = 0; run < row.runs; ++run) {
            // Every run is given the password file, including tasks without an archive password.
            const ProcessResult backup = Cli({"run", row.name, "--password-file", passwordFile});
            ASSERT_EQ(backup.exitCode, 0) << backup.out << backup.err;
        }
        // The source is deleted so that only restore can bring it back; --overwrite all keeps the
        // restore from stopping to ask.
        std::filesystem::remove_all(source);
        const ProcessResult restore =
            Cli({"restore", row.name, "--password-file", passwordFile, "--overwrite", "all"});
        ASSERT_EQ(restore.exitCode, 0) << restore.out << restore.err;
        EXPECT_EQ(Tree(source), original);
    }
}

TEST_F(TaskEditCommandTest, ShowAndNewRoundTrip) {
    // Each list covers different settings: an exclusion mask, a password-protected AES archive
    // with stacking, a mirror sync, and a single file with a day schedule.
    const std::vector<std::vector<std::string>> tasks = {
        {"--source", source, "--dest", destination, "--exclude", "*.doc"},
        {"--source", source, "--dest", destination, "archive.security=AES", "--password-file",
         passwordFile, "SetCollision=stack", "SetCollision.purge=4", "Priority=Low",
         "Description=Photos of the year", "archive.quality=9"},
        {"--sync", "--source", source, "--dest", destination, "SyncType=mirror",
         "SyncCollision=skip"},
        {"--source", source + "/a.txt", "--dest", destination, "Complementary=true", "SDays=true",
         "SDays_days=3", "SNotScheduled=false", "EnabledScheduler=true"},
    };
    int number = 0;
    for (const std::vector<std::string>& args : tasks) {
        // number is incremented before use, so the names run Task1 to Task4 and the second entry
        // is number 2.
        const std::string name = "Task" + std::to_string(++number);
        SCOPED_TRACE(name);
        ASSERT_EQ(New(name, args).exitCode, 0);
        const std::string json = media + "/" + name + ".json";
        // --show-passwords is needed here; otherwise the JSON holds '***' and the copy would store
        // that text as its password.
        WriteFile(json, Cli({"show", name, "--json", "--show-passwords"}).out);
        // The copy is made from the JSON alone, with no other arguments.
        const ProcessResult copy = New(name + "Copy", {"--json", json});
        ASSERT_EQ(copy.exitCode, 0) << copy.err;
        EXPECT_EQ(Settings(name + "Copy"), Settings(name));
        const std::string password = "\"archive.password\": \"s3cret\"";
        // Only Task2 has an archive password, so the clear password must appear in that copy and
        // in no other.
        EXPECT_EQ(Cli({"show", name + "Copy", "--show-passwords"}).out.find(password) !=
                      std::string::npos,
                  number == 2);
    }
}

TEST_F(TaskEditCommandTest, WrongSettingsAreRefusedAndNothingIsRegistered) {
    ASSERT_EQ(New("Docs", {"--source", source, "--dest", destination}).exitCode, 0);
    WriteFile(media + "/login", "pw\n");
    // The list is taken after Docs exists, so each refused row must leave exactly one task
    // registered.
    const std::string before = List();
    struct Row {
        std::vector<std::string> args;
        const char* names; // the message names the key or path
    } rows[] = {
        {{"Colour=blue"}, "\"Colour\""},
        {{"archive.quality=12"}, "from 0 to 9"},
        {{"archive=true", "archive.split=1000"}, "65536 bytes (64 KB) at the least"},
        {{"archive.security=AES", "--password-file", passwordFile, "archive.split=65536"},
         "archive.split: An encrypted archive is not split"},
        {{"archive=maybe"}, "true or false"},
        {{"--dest", home, "ArchiveFolderName=Tasks"}, "among the program's own task files"},
        {{"ArchiveFolderName=" + std::string(201, 'A')}, "a set name may have at most 200 bytes"},
        {{"SetCollision=sometimes"}, "\"replace\", \"stack\""},
        {{"TaskGUID={1}"}, "kept by the program"},
        {{"archive.password=x"}, "never as an argument"},
        {{"archive=true", "ItemCollision=version"}, "only if there is no compression"},
        {{"root.rb=3"}, "ftp.Host"},
        {{"root.rb=3", "ftp.Host=127.0.0.1"}, "ftp.InitDir"},
        {{"archive.security=AES"}, "archive.password"},
        {{"OnError-show.email=true"}, "SMTP"},
        {{"--source", source + "/nothing"}, "/nothing"},
        {{"Name=default"}, "Name"},
        {{"password=x"}, "--share-password-file"},
        {{"ArchiveFolderName=Docs"}, "/Docs is the task \"Docs\"'s"},
        {{"ArchiveFolderName=Docs", "--dest", destination + "/./"}, "is the task \"Docs\"'s"},
        {{"ftp.Host=example.org"}, "ftp.Host: the destination is not an FTP server"},
        {{"root.rb=3", "ftp.Host=127.0.0.1", "ftp.Port=70000", "ftp.InitDir=/"}, "1 to 65535"},
        {{"root.rb=3", "ftp.Host=127.0.0.1", "ftp.InitDir=up\r\nDELE a.txt"},
         "ftp.InitDir: The FTP initial remote directory holds a line break"},
        {{"root.rb=3", "ftp.Host=127.0.0.1", "ftp.InitDir=/"}, "--dest: an FTP server's folder"},
        {{"--share-password-file", media + "/login"}, "a LAN share (root.rb=2)"},
        {{"root.rb=2", "--share-password-file", media + "/none"}, "/none: the file cannot"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = row.args;
        // Adds --dest or --source only when the row lacks it, so rows that set these flags to
        // their own paths keep them.
        if (std::find(args.begin(), args.end(), "--dest") == args.end())
            args.insert(args.end(), {"--dest", destination});
        if (std::find(args.begin(), args.end(), "--source") == args.end())
            args.insert(args.end(), {"--source", source});
        // The trace shows the row's first argument, which tells the rows apart.
        SCOPED_TRACE(args.front());
        const ProcessResult refused = New("Other", args);
        EXPECT_EQ(refused.exitCode, 64);
        EXPECT_NE(refused.err.find(row.names), std::string::npos) << refused.err;
        // A refused new must write no task file and must leave the listing unchanged.
        EXPECT_FALSE(Exists(TaskFile("Other")));
        EXPECT_EQ(List(), before);
    }
    const ProcessResult twice = New("Docs", {"--source", source, "--dest", destination});
    // A duplicate name on new exits with 64, where a duplicate on import exits with 2.
    EXPECT_EQ(twice.exitCode, 64);
    EXPECT_NE(twice.err.find("same name"), std::string::npos);
}

TEST_F(TaskEditCommandTest, SetChangesATaskAndRemoveKeepsItsBackups) {
    ASSERT_EQ(New("Docs", {"--source", source, "--dest", destination}).exitCode, 0);
    ASSERT_EQ(Cli({"run", "Docs"}).exitCode, 0);
    // A byte copy of the task file, used to prove that refused changes write nothing.
    const std::string file = ReadFile(TaskFile("Docs"));
    // A refused change leaves the task file as it was.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"archive.quality=x"}, {"--remove-source", "/not/a/source"}}) {
        std::vector<std::string> args = {"set", "Docs"};
        args.insert(args.end(), wrong.begin(), wrong.end());
        EXPECT_EQ(Cli(args).exitCode, 64);
        EXPECT_EQ(ReadFile(TaskFile("Docs")), file);
    }
    const std::string other = MakeTempFolder("Other");
    // One set call both switches on the archive and swaps the source folder.
    const ProcessResult set =
        Cli({"set", "Docs", "archive=true", "--add-source", other, "--remove-source", source});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const std::string shown = Cli({"show", "Docs"}).out;
    // Only archive=true was given, yet ItemCollision must now read "full", so set also changes
    // settings that depend on the archive.
    EXPECT_NE(shown.find("\"ItemCollision\": \"full\""), std::string::npos)
        << "a ZIP keeps no incremental history";
    EXPECT_NE(shown.find("\"path\": \"" + other + "\""), std::string::npos);
    EXPECT_EQ(shown.find("\"path\": \"" + source + "\""), std::string::npos);
    // A file of a folder that goes in the same change stays.
    WriteFile(other + "/kept.txt", "kept");
    // The folder is removed and one of its files is added in the same call, and the file must stay
    // as a source.
    ASSERT_EQ(Cli({"set", "Docs", "--remove-source", other, "--add-source", other + "/kept.txt"})
                  .exitCode,
              0);
    EXPECT_NE(Cli({"show", "Docs"}).out.find("\"path\": \"" + other + "/kept.txt\""),
              std::string::npos);

    EXPECT_EQ(Cli({"remove", "Docs"}).exitCode, 64) << "no terminal to ask, no --yes";
    ASSERT_EQ(Cli({"remove", "Docs", "--yes"}).exitCode, 0);
    EXPECT_EQ(List().find("Docs"), std::string::npos);
    EXPECT_FALSE(Exists(TaskFile("Docs")));
    // A backup lies at destination, then the set name, then the source's absolute path, so here it
    // is under destination/Docs followed by source's own path. Removing the task must not delete
    // it.
    EXPECT_EQ(ReadFile(destination + "/Docs" + source + "/a.txt"), "alpha") << "backups stay";
}

// A share is reached where it is mounted; its login is kept with the task
// as the task editor keeps it, from a file, never from the arguments.
TEST_F(TaskEditCommandTest, ALanSharesLoginIsStoredFromAFile) {
    // The trailing newline is not part of the password: show must report exactly "open sesame".
    WriteFile(media + "/login", "open sesame\n");
    const ProcessResult made =
        New("Share", {"root.rb=2", "username=alice", "--share-password-file", media + "/login",
                      "--source", source, "--dest", destination});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(Cli({"show", "Share", "--show-passwords"}).out.find("\"password\": \"open sesame\""),
              std::string::npos);
    // Without --show-passwords the password must not appear anywhere in the output, masked field
    // or not.
    EXPECT_EQ(Cli({"show", "Share"}).out.find("open sesame"), std::string::npos);
    WriteFile(media + "/login", "changed\n");
    // set replaces the stored login from the file, just as new stored it.
    ASSERT_EQ(Cli({"set", "Share", "--share-password-file", media + "/login"}).exitCode, 0);
    EXPECT_NE(Cli({"show", "Share", "--show-passwords"}).out.find("\"password\": \"changed\""),
              std::string::npos);
    // With root.rb=2 the run still writes to the mounted destination folder, under the set named
    // after the task.
    ASSERT_EQ(Cli({"run", "Share"}).exitCode, 0);
    EXPECT_EQ(ReadFile(destination + "/Share" + source + "/a.txt"), "alpha");
}

// A renamed task keeps its history and the records of its backup; a new
// task of the old name starts without them.
TEST_F(TaskEditCommandTest, ARenamedTaskKeepsItsHistoryAndLeavesNoneBehind) {
    ASSERT_EQ(New("Old", {"--source", source, "--dest", destination}).exitCode, 0);
    ASSERT_EQ(Cli({"run", "Old"}).exitCode, 0);
    // The set folder's time is set to a fixed value before sets is read. The comparison after the
    // rename then shows that the folder kept its time.
    SetTime(destination + "/Old", kSomeTime); // written long ago
    const std::string sets = Cli({"sets", "Old"}).out;
    ASSERT_EQ(Cli({"set", "Old", "Name=New"}).exitCode, 0);
    EXPECT_EQ(Cli({"sets", "New"}).out, sets) << "the set was written when it was, not renamed";
    const ProcessResult verified = Cli({"verify", "New"});
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    // A line counts only if it starts with the name followed by a space or a tab; rfind with
    // position 0 is a prefix test. This keeps one name from matching a longer one that begins with
    // it.
    const auto checked = [&](const std::string& name) {
        for (const std::string& line : Lines(Cli({"check"}).out))
            if (line.rfind(name + " ", 0) == 0 || line.rfind(name + "\t", 0) == 0)
                return line;
        return std::string("not listed");
    };
    // The renamed task must show a last run, so "never" must not appear in its line.
    EXPECT_EQ(checked("New").find("never"), std::string::npos) << checked("New");
    EXPECT_NE(ReadFile(home + "/Tasks/New.log").find("finished successfully"), std::string::npos);
    // The old name's task file, log and run records must all be gone, not copied.
    for (const char* file : {"/Tasks/Old.kbt", "/Tasks/Old.log", "/Tasks/Old.runs"})
        EXPECT_FALSE(Exists(home + file)) << file;

    // A new task under the old name gets a different destination, so it shares no set folder with
    // New. check must report that it has never run.
    ASSERT_EQ(New("Old", {"--source", source, "--dest", MakeTempFolder("other")}).exitCode, 0);
    EXPECT_NE(checked("Old").find("never"), std::string::npos) << checked("Old");
    // New must still run and verify after the new Old is registered.
    ASSERT_EQ(Cli({"run", "New"}).exitCode, 0);
    EXPECT_EQ(Cli({"verify", "New"}).exitCode, 0);
}

// A monitor that looks at the tasks every hour must not push their history
// out of size-limited logs.
TEST_F(TaskEditCommandTest, LookingAtTasksLeavesTheirLogsAsTheyWere) {
    ASSERT_EQ(New("Docs", {"--source", source, "--dest", destination}).exitCode, 0);
    ASSERT_EQ(Cli({"run", "Docs"}).exitCode, 0);
    const std::string log = ReadFile(home + "/Tasks/Docs.log");
    // Each command only reads. After each one the log must be identical byte for byte.
    for (const std::vector<std::string>& look : {std::vector<std::string>{"list"},
                                                 {"show", "Docs"},
                                                 {"check"},
                                                 {"sets", "Docs"},
                                                 {"contents", "Docs"},
                                                 {"log", "Docs", "--tail", "3"}}) {
        SCOPED_TRACE(look.front());
        EXPECT_EQ(Cli(look).exitCode, 0);
        EXPECT_EQ(ReadFile(home + "/Tasks/Docs.log"), log);
    }
    ASSERT_EQ(Cli({"run", "Docs"}).exitCode, 0);
    // The run at the end shows that the log can still change, so the equal logs above are not a
    // sign that logging is off.
    EXPECT_NE(ReadFile(home + "/Tasks/Docs.log"), log) << "a run still writes its log";
}

// A run in another process would save its older settings over a change made
// meanwhile: the change waits for the run.
TEST_F(TaskEditCommandTest, ATaskIsNotChangedOrRemovedWhileAnotherProcessRunsIt) {
    const std::string started = media + "/started", release = media + "/release";
    const std::string hold = media + "/hold.sh";
    // The script creates the started file and then polls for the release file every 0.05 s.
    // StartRunPath.wait=true makes the run wait for it, so the run stays open until the test lets
    // it go.
    WriteFile(hold, "#!/bin/sh\ntouch " + started + "\nwhile [ ! -e " + release +
                        " ]; do sleep 0.05; done\n");
    ::chmod(hold.c_str(), 0755);
    ASSERT_EQ(New("Docs", {"--source", source, "--dest", destination, "StartRunPath=" + hold,
                           "StartRunPath.wait=true"})
                  .exitCode,
              0);
    const std::string file = ReadFile(TaskFile("Docs"));
    // Starts the run in another process, which is held by the script until the release file
    // appears.
    BackgroundRun run(home, "Docs");
    // Waits at most 400 × 25 ms = 10 s for the script to start.
    for (int i = 0; i < 400 && !Exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(Exists(started));
    const ProcessResult set = Cli({"set", "Docs", "archive=true"});
    // Both set and remove must be refused with 64 while the run is in progress.
    EXPECT_EQ(set.exitCode, 64);
    EXPECT_NE(set.err.find("running"), std::string::npos) << set.err;
    EXPECT_EQ(Cli({"remove", "Docs", "--yes"}).exitCode, 64);
    // Creating the release file ends the script's loop, so the run can finish. Wait returns its
    // exit code.
    WriteFile(release, "");
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(Cli({"set", "Docs", "archive=true"}).exitCode, 0) << "the run has ended";
}

TEST_F(TaskEditCommandTest, NamesAndPlacesThatWouldBreakTheTaskAreRefused) {
    struct Row {
        std::string name;
        std::vector<std::string> args;
        const char* says;
    } rows[] = {
        {"default.kbt", {"--dest", destination}, ".kbt"},
        {"Notes.KBT.old", {"--dest", destination}, ".kbt"},
        {std::string(240, 'n'), {"--dest", destination}, "at most 200 bytes"},
        {"Same", {"--dest", source}, "the destination is the source folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.says);
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--source", source});
        const ProcessResult refused = New(row.name, args);
        EXPECT_EQ(refused.exitCode, 64) << refused.out;
        EXPECT_NE(refused.err.find(row.says), std::string::npos) << refused.err;
        // A refused new must leave the listing with its header only, since no task exists yet in
        // this test.
        EXPECT_EQ(List(), "Name\tType\tLast run\tNext run\tStatus\n");
    }
    // The template is no task of its own, also not by an imported file.
    ASSERT_EQ(New("Docs", {"--source", source, "--dest", destination}).exitCode, 0);
    std::string text = ReadFile(TaskFile("Docs"));
    // 17 is the length of "<Name>Docs</Name>": 6 + 4 + 7.
    text.replace(text.find("<Name>Docs</Name>"), 17, "<Name>default</Name>");
    WriteFile(media + "/default.kbt", text);
    const ProcessResult imported = Cli({"import", media + "/default.kbt"});
    // Any non-zero exit is accepted, but the message must name the template.
    EXPECT_NE(imported.exitCode, 0);
    EXPECT_NE(imported.err.find("template"), std::string::npos) << imported.err;
}

TEST_F(TaskEditCommandTest, ANewTaskLeavesTemporaryFilesOutOfTheBox) {
    // A .tmp file, a file starting with ~$ and a .part file in a subfolder are names that the
    // default list of temporary files is expected to keep out.
    for (const char* name : {"/draft.tmp", "/~$report.docx", "/Sub/film.part"})
        WriteFile(source + name, "left out");
    ASSERT_EQ(New("Docs", {"--source", source, "--dest", destination}).exitCode, 0);
    ASSERT_EQ(Cli({"run", "Docs"}).exitCode, 0);
    std::vector<std::string> stored;
    // Collects the base name of every entry under the destination, in every set and subfolder, so
    // a count above zero means the file was stored somewhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(destination))
        stored.push_back(entry.path().filename().string());
    for (const char* name : {"draft.tmp", "~$report.docx", "film.part"})
        EXPECT_EQ(std::count(stored.begin(), stored.end(), name), 0) << name;
    // large.bin must be stored exactly once, so the exclusion does not drop ordinary files.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "large.bin"), 1);
    // The list is the user's to change: an emptied one leaves them in.
    WriteFile(home + "/museless.txt", "");
    ASSERT_EQ(Cli({"run", "Docs"}).exitCode, 0);
    stored.clear();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(destination))
        stored.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "draft.tmp"), 1);
}
