/*
 * Integration tests drive the command line against task files and a project file that are written
 * or edited by hand, and check three things: bad content is refused with a message naming it, a
 * refused import leaves no task file behind, and a victim folder beside the destination keeps its
 * contents. Each test starts from the fixture's Spec(), turns it into text with TaskText or
 * imports it, then calls Cli or Run. It checks exit codes, the output streams and the files left
 * on disk. The fixture's helpers insert stacked set names into task text and build a relative name
 * that climbs from the destination into the victim folder.
 */
#include "TaskSpec.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Task files written by someone else, or changed by hand: whatever they say,
// nothing outside the destination is touched and no protection is lost.
class HostileTaskFileTest : public CliRunTest {
protected:
    // What must survive every run: a folder tree and a file beside the
    // destination, where a name leading out would point.
    std::string victim = MakeTempFolder("victim");

    // The base setup runs first, and only then is the victim written.
    void SetUp() override {
        CliRunTest::SetUp();
        // One file at the top and one a level down, so a deletion or overwrite at either depth
        // shows up in ExpectVictimWhole.
        WriteFile(victim + "/keep.txt", "mine");
        ::mkdir((victim + "/tree").c_str(), 0755);
        WriteFile(victim + "/tree/deep.txt", "mine too");
    }
    void ExpectVictimWhole() {
        // Tree gives "path=content" entries, so any added, removed or changed file fails this
        // check.
        EXPECT_EQ(Tree(victim),
                  (std::vector<std::string>{"keep.txt=mine", "tree/deep.txt=mine too"}));
    }
    // The stacked set list of the text replaced by these names.
    static std::string WithStacks(std::string text, const std::vector<std::string>& stacks) {
        // The result follows the "<list></list>" marker: stacks {"a","b"} give
        // "<list></list><st><stack>a</stack><stack>b</stack></st>".
        std::string list = "<st>";
        for (const std::string& stack : stacks)
            list += "<stack>" + stack + "</stack>";
        Replace(text, "<list></list>", "<list></list>" + list + "</st>");
        return text;
    }
    // The relative way from the destination to the victim's folder.
    std::string Outward() const { return "x/../../" + NameOfPath(victim); }
    // Takes the text after the last '/': "/tmp/victim7" gives "victim7". With no '/', rfind yields
    // npos, and npos + 1 wraps to 0, so the whole string comes back. Outward uses this name after
    // "x/../../", which leads out of the destination into its parent folder.
    static std::string NameOfPath(const std::string& path) {
        return path.substr(path.rfind('/') + 1);
    }
};

} // namespace

// Four bad names: one leading out, a bare "..", one with a slash, and one with a control byte.
// Each must be refused by import, by a restore straight from the file, and by a run of an already
// imported task.
TEST_F(HostileTaskFileTest, AStackNameLeadingOutIsRefusedAtImportRestoreAndRun) {
    TaskSpec spec = Spec();
    spec.setCollision = "stack";
    spec.purge = 1;
    for (const std::string& stack :
         {Outward(), std::string(".."), std::string("a/b"), std::string("ok\x01")}) {
        SCOPED_TRACE(stack);
        const std::string file = media + "/Docs.kbt";
        // Each bad name is paired with an ordinary dated set name, so the refusal can only come
        // from the bad one.
        WriteFile(file, WithStacks(TaskText(spec), {stack, "December 1, 2026 (10.0)"}));
        const ProcessResult imported = Cli({"import", file});
        EXPECT_NE(imported.exitCode, 0);
        EXPECT_NE(imported.err.find("stacked set name"), std::string::npos) << imported.err;
        // The restore reads the file without importing it, yet the same check applies; it must end
        // with exit code 2, whereas import only needs a non-zero code.
        const ProcessResult restored = Cli({"restore", "--from", file, "--to", media + "/out"});
        EXPECT_EQ(restored.exitCode, 2);
        EXPECT_NE(restored.err.find("stacked set name"), std::string::npos) << restored.err;
        // A refused import must neither write the task file nor add the task to the list.
        EXPECT_FALSE(Exists(TaskFile("Docs")));
        EXPECT_EQ(Cli({"list"}).out.find("Docs"), std::string::npos);
    }
    // A sound task whose file is changed by hand between runs.
    spec.dtype = 1;
    Import(spec);
    // Two successful runs first, so the saved task file holds an "<st>" element for the edit below
    // to prepend to.
    ASSERT_EQ(Run("Docs").exitCode, 0);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    std::string text = ReadFile(TaskFile("Docs"));
    Replace(text, "<st>", "<st><stack>" + Outward() + "</stack>");
    WriteFile(TaskFile("Docs"), text);
    const ProcessResult run = Run("Docs");
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("stacked set name"), std::string::npos)
        << run.out << run.err;
    // The run is refused, and nothing behind the outward name was removed or written.
    ExpectVictimWhole();
}

TEST_F(HostileTaskFileTest, ASecurityThatIsNoneOfOursIsADamagedTaskFile) {
    // Read only by the run near the end, through --password-file.
    WriteFile(media + "/pw", "secret\n");
    struct Case {
        int dtype;
        const char* security;
        const char* password;
    } cases[] = {{3, "aes", ""}, {3, "Aes", "stored"}, {3, "AES ", "stored"}, {1, "ROT13", ""},
                 {3, "", ""},    {3, "Zip", "stored"}, {1, "aes", "stored"}};
    // The cases cover wrong letter case, a trailing space, unknown names, an empty security with
    // dtype 3, and AES with dtype 1. Every one must fail import, with "security" in the error
    // text.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dtype) + c.security);
        TaskSpec spec = Spec();
        spec.dtype = c.dtype;
        spec.security = c.security;
        spec.password = c.password;
        const std::string file = media + "/Docs.kbt";
        WriteFile(file, TaskText(spec));
        const ProcessResult imported = Cli({"import", file});
        EXPECT_NE(imported.exitCode, 0);
        EXPECT_NE(imported.err.find("security"), std::string::npos) << imported.err;
        EXPECT_FALSE(Exists(TaskFile("Docs")));
    }
    // Plain copies that say they are encrypted are no plain copies.
    TaskSpec plain = Spec();
    // The edit turns an empty security into "AES" while the password stays empty, so the file
    // claims encryption for plain copies.
    plain.edits = {{"security=\"\" password=\"\"", "security=\"AES\" password=\"\""}};
    WriteFile(media + "/Docs.kbt", TaskText(plain));
    EXPECT_NE(Cli({"import", media + "/Docs.kbt"}).exitCode, 0);
    // A task file changed by hand after its import is refused before its run.
    TaskSpec sound = Spec();
    sound.dtype = 3;
    sound.security = "AES";
    sound.password = "stored";
    Import(sound);
    std::string text = ReadFile(TaskFile("Docs"));
    // The task is imported sound and then changed to lowercase "aes" on disk, so the check has to
    // happen when the run loads the file.
    Replace(text, "security=\"AES\"", "security=\"aes\"");
    WriteFile(TaskFile("Docs"), text);
    const ProcessResult run = Cli({"run", "Docs", "--password-file", media + "/pw"});
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("archive security \"aes\" is unknown"), std::string::npos)
        << run.out << run.err;
    // The destination stays empty, so the refusal came before any output was written.
    EXPECT_TRUE(ListFolder(destination).empty());
}

// Volumes too small to hold the end records are refused, never made larger
// without a word.
TEST_F(HostileTaskFileTest, ASplitSizeBelowTheSmallestVolumeIsRefused) {
    TaskSpec spec = Spec();
    spec.dtype = 1;
    // 1000 bytes is below the stated least volume of 65536 bytes; import must refuse it and name
    // that minimum.
    spec.split = 1000;
    const std::string file = media + "/Docs.kbt";
    WriteFile(file, TaskText(spec));
    const ProcessResult imported = Cli({"import", file});
    EXPECT_NE(imported.exitCode, 0);
    EXPECT_NE(imported.err.find("65536 bytes (64 KB) at the least"), std::string::npos)
        << imported.err;
    EXPECT_FALSE(Exists(TaskFile("Docs")));
}

TEST_F(HostileTaskFileTest, ASelfExtractingArchiveIsTheOwnersAlone) {
    TaskSpec spec = Spec();
    spec.dtype = 2;
    Import(spec);
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    struct stat info {};
    ASSERT_EQ(::stat((destination + "/DocsSet.exe").c_str(), &info), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so exactly 0700 also rules out
    // any special bit as well as any group or other access.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(HostileTaskFileTest, TheArchivePasswordNeverReachesTheTasksPrograms) {
    const std::string seen = media + "/seen";
    const std::string program = media + "/before.sh";
    // The before program dumps its whole environment into the file "seen".
    WriteFile(program, "#!/bin/sh\nenv > '" + seen + "'\n");
    ::chmod(program.c_str(), 0700);
    TaskSpec spec = Spec();
    spec.dtype = 1;
    spec.security = "Zip";
    // wait="true" makes the run wait for the program, so "seen" is complete when the run ends.
    spec.edits = {{"<StartRunPath wait=\"false\"></StartRunPath>",
                   "<StartRunPath wait=\"true\">" + program + "</StartRunPath>"}};
    Import(spec);
    const ProcessResult run = Cli({"run", "Docs"}, {{"KELVOBACKUP_PASSWORD", "hunter2"}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string environment = ReadFile(seen);
    // Checking for HOME= proves the file was written, so the two absence checks below cannot pass
    // on an empty file.
    ASSERT_NE(environment.find("HOME="), std::string::npos) << "the program ran";
    EXPECT_EQ(environment.find("hunter2"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("KELVOBACKUP_PASSWORD"), std::string::npos) << environment;
    // The run itself had the password: the archive opens with it.
    EXPECT_EQ(RunProcess({"/usr/bin/unzip", "-P", "hunter2", "-t", destination + "/DocsSet.zip"})
                  .exitCode,
              0);
}

// Two tasks are imported so that the list output can show which project entries survived.
TEST_F(HostileTaskFileTest, ADamagedProjectFileLosesNoTaskAndRegistersNothingOutside) {
    Import(Spec());
    TaskSpec other = Spec();
    other.name = "Other";
    other.set = "OtherSet";
    Import(other);
    std::string project;
    // The project file is found by its suffix; if several match, the last one listed is taken.
    for (const std::string& name : ListFolder(home))
        if (name.ends_with("_KelvoBackup.prj"))
            project = home + "/" + name;
    ASSERT_FALSE(project.empty());
    const std::string sound = ReadFile(project);
    std::string nested;
    // 100000 opening tags that are never closed, to test how deep the reader nests.
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    // Cases whose message is "is damaged" must still list both tasks and keep a ".damaged" copy.
    // The "outside" case is readable but names paths outside the tasks folder and no entry for
    // Other, so only Docs appears and no passwd entry does.
    struct Case {
        const char* name;
        std::string text;
        const char* said;
    } cases[] = {
        {"binary", std::string("\x00\xff\xfe\x01garbage", 11), "is damaged"},
        {"empty", "", "is damaged"},
        {"nested", "<XML>" + nested, "is damaged"},
        {"outside",
         "<XML><backups><Backup>/etc/passwd</Backup><Backup>" + home +
             "/Tasks/../../x.kbt</Backup><Backup>" + TaskFile("Docs") + "</Backup></backups></XML>",
         "which is no task file of the tasks folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(project, c.text);
        const ProcessResult listed = Cli({"list"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_NE(listed.err.find(c.said), std::string::npos) << listed.err;
        EXPECT_NE(listed.out.find("\nDocs\t"), std::string::npos) << listed.out;
        EXPECT_EQ(listed.out.find("passwd"), std::string::npos) << listed.out;
        const bool damaged = std::string(c.said) == "is damaged";
        EXPECT_EQ(listed.out.find("\nOther\t") != std::string::npos, damaged) << listed.out;
        if (damaged) {
            EXPECT_EQ(ReadFile(project + ".damaged"), c.text);
        }
        // Said once: the project file is whole again.
        const ProcessResult again = Cli({"list"});
        // A second list with empty error output shows the first list rewrote the project file.
        EXPECT_EQ(again.err, "") << again.err;
        EXPECT_EQ(Run("Docs").exitCode, 0);
        // The sound text is put back so each case starts from the same project file.
        WriteFile(project, sound);
    }
}

// The task's before program edits its file as a user would while the run is
// on: the run's save keeps the edit and adds only what the run owns.
TEST_F(HostileTaskFileTest, AChangeMadeByHandDuringARunIsKept) {
    const std::string moved = MakeTempFolder("moved");
    const std::string program = media + "/edit.sh";
    // sed uses '|' as its delimiter because the substituted paths contain '/'.
    WriteFile(program, "#!/bin/sh\nsed -i -e 's|<Description></Description>|"
                       "<Description>edited by hand</Description>|' -e 's|<path>" +
                           destination + "</path>|<path>" + moved + "</path>|' '" +
                           TaskFile("Stacked") + "'\n");
    ::chmod(program.c_str(), 0700);
    TaskSpec spec = Spec();
    spec.name = "Stacked";
    spec.setCollision = "stack";
    spec.dtype = 1;
    spec.edits = {{"<StartRunPath wait=\"false\"></StartRunPath>",
                   "<StartRunPath wait=\"true\">" + program + "</StartRunPath>"}};
    Import(spec);
    const ProcessResult run = Run("Stacked");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string text = ReadFile(TaskFile("Stacked"));
    // Both hand edits survive the run's own save.
    EXPECT_NE(text.find("<Description>edited by hand</Description>"), std::string::npos) << text;
    EXPECT_NE(text.find("<path>" + moved + "</path>"), std::string::npos) << text;
    // What the run owns is in it: its count and its new set.
    EXPECT_NE(text.find("bCount=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("<stack>"), std::string::npos) << text;
    // Two entries, the set and the task file, show the run wrote to the destination it began with,
    // not the path edited in mid-run.
    EXPECT_EQ(ListFolder(destination).size(), 2u)
        << "the run wrote where it began: set and task file";
}

// A damaged task file is refused naming the damage and where it is, never
// for a setting it lost on the way.
TEST_F(HostileTaskFileTest, ADamagedTaskFileIsRefusedNamingTheDamageAndItsLine) {
    const std::string whole = TaskText(Spec());
    // Inside this test, "destination" is a character offset that hides the fixture's folder of the
    // same name. "<DESTINATION>" has 13 characters, so +20 cuts 7 characters into what follows it.
    const size_t destination = whole.find("<DESTINATION>");
    ASSERT_NE(destination, std::string::npos);
    // The three texts are: cut short, with a NUL inserted at the cut, and with junk bytes and a
    // stray '<' at the cut.
    const std::string cases[] = {
        whole.substr(0, destination + 20),
        whole.substr(0, destination + 20) + std::string(1, '\0') + whole.substr(destination + 20),
        whole.substr(0, destination + 20) + "\xff\xfe\x01garbage<" + whole.substr(destination + 20),
    };
    for (const std::string& text : cases) {
        WriteFile(media + "/Docs.kbt", text);
        const ProcessResult imported = Cli({"import", media + "/Docs.kbt"});
        EXPECT_NE(imported.exitCode, 0);
        EXPECT_NE(imported.err.find("is no task file: line "), std::string::npos) << imported.err;
        // "destination is not set" would mean the reader quietly dropped the rest of the file
        // instead of reporting it.
        EXPECT_EQ(imported.err.find("The destination is not set"), std::string::npos)
            << imported.err;
        EXPECT_FALSE(Exists(TaskFile("Docs")));
    }
}

// A run that fails on a destination it cannot write leaves no work file
// that the next, successful run keeps.
TEST_F(HostileTaskFileTest, NoWorkFileOutlivesAFailedRun) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make the destination immutable";
    TaskSpec spec = Spec();
    spec.setCollision = "stack";
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    // chattr +i makes the destination folder immutable, so the second run fails while writing.
    if (RunProcess({"/usr/bin/chattr", "+i", destination}).exitCode != 0)
        GTEST_SKIP() << "the file system here has no immutable flag";
    WriteFile(source + "/a.txt", "changed");
    const ProcessResult failed = Run("Docs");
    // The flag is cleared right after the failed run, before any check, so the later run and
    // cleanup can write.
    RunProcess({"/usr/bin/chattr", "-i", destination});
    EXPECT_EQ(failed.exitCode, 2) << failed.out;
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const ProcessResult left =
        RunProcess({"/usr/bin/find", destination, home, temporary, "-name", "*.kelvo-part*"});
    EXPECT_EQ(left.out, "") << left.out;
}
