/*
 * Backs up an application's settings that a plug-in description in the home's Plugins folder
 * names, and checks where they land. The fixture builds the application folder, two registry keys
 * and the plug-in XML before each test, and WithPlugin adds that plug-in's GUID to the task spec.
 * Each test imports a spec, runs it through the command line and compares the set folder, the zip
 * members, the FTP upload or the disc image with kPlugTree. Differential removal, an abort while
 * the application runs, and mail-client packages given through spec edits are covered as well.
 */
#include "TaskSpec.h"
#include "platform/posix/FileRegistryStore.h"
#include "support/FtpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// An application whose settings are a file, a folder and two registry keys
// of one sub-folder, described by a plug-in of the data folder.
class PluginRunTest : public CliRunTest {
protected:
    // The folder is made when the fixture is built, before SetUp runs, so SetUp and the plug-in
    // description can both name it.
    std::string app = MakeTempFolder("Editor");
    // Where the plug-in's data lands below the set: the Plug folder, then the application and
    // plug-in names joined by a dash, as kPlugTree shows.
    const std::string stored = "Plug/Editor-Settings";

    void SetUp() override {
        CliRunTest::SetUp();
        WriteFile(app + "/editor.conf", "font=mono");
        ::mkdir((app + "/profile").c_str(), 0755);
        ::mkdir((app + "/profile/keys").c_str(), 0755);
        WriteFile(app + "/profile/keys/map.json", "{}");
        WriteFile(app + "/profile/recent", "a.txt");
        FileRegistryStore registry(home + "/config/KelvoBackup/registry", MakeTempFolder("system"));
        // Both keys go into one registry export. The second name holds a space, and both keys get
        // the same DWORD value, so the two blocks of kRegistry differ only in the key.
        for (const char* key : {"Software\\Editor", "Software\\Editor Keys"}) {
            registry.CreateKey(RegRoot::CurrentUser, key);
            registry.SetValue(RegRoot::CurrentUser, key, RegValue::DWord("On", 1));
        }
        ::mkdir((home + "/Plugins").c_str(), 0755);
        // $APP_PATH$ in the items stands for the location key, the app folder. The sub attributes
        // name the folders below Editor-Settings that the profile folder and the registry export
        // go to, and the running section names an executable that is not on the machine.
        WriteFile(home + "/Plugins/editor.xml",
                  "<plugin><guid>{editor}</guid><v/><name>Settings</name><a/><hint/>"
                  "<app>Editor</app><order>1</order><category>User</category>"
                  "<location><key>" +
                      app +
                      "</key><value/><icon/></location><items>"
                      "<file>$APP_PATH$/editor.conf</file><folder "
                      "sub=\"data\">$APP_PATH$/profile</folder>"
                      "<reg sub=\"reg\">HKEY_CURRENT_USER\\Software\\Editor</reg>"
                      "<reg sub=\"reg\">HKEY_CURRENT_USER\\Software\\Editor Keys</reg>"
                      "</items><running><title>Editor</title><exe>kelvo-no-such-editor</exe>"
                      "</running><icons/></plugin>");
    }
    // The second GUID has no plug-in file, yet the runs in these tests still expect exit code 0
    // with it listed.
    TaskSpec WithPlugin() {
        TaskSpec spec = Spec();
        spec.plugins = {"{editor}", "{not-installed}"};
        return spec;
    }
};

// Expected content of reg/Registry.reg: one REGEDIT4 block per key, in the order the plug-in lists
// them, with lines ended by a bare carriage return and each block ended by \r\r\n.
const std::string kRegistry =
    "REGEDIT4\r\r[HKEY_CURRENT_USER\\Software\\Editor]\r\"On\"=dword:00000001\r\r\n"
    "REGEDIT4\r\r[HKEY_CURRENT_USER\\Software\\Editor Keys]\r\"On\"=dword:00000001\r\r\n";

const std::vector<std::string> kPlugTree = {
    "Editor-Settings/data/profile/keys/map.json={}", "Editor-Settings/data/profile/recent=a.txt",
    "Editor-Settings/editor.conf=font=mono", "Editor-Settings/reg/Registry.reg=" + kRegistry};

} // namespace

TEST_F(PluginRunTest, PlainCopiesHoldThePlugLayoutAndAnotherRunDoesNotGrowIt) {
    Import(WithPlugin());
    // The second run must leave the same tree and report the same counts, so repeating the plug-in
    // copy neither adds files nor skips any.
    for (int run = 0; run < 2; ++run) {
        const ProcessResult result = Run("Docs");
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_EQ(Tree(destination + "/DocsSet/Plug"), kPlugTree);
        // 3 source files, 3 plug-in files and the one registry export.
        EXPECT_TRUE(HasLine(result.out, "Files processed: 7")) << result.out;
        EXPECT_TRUE(HasLine(result.out, "Transferred Files: 7")) << result.out;
    }
}

TEST_F(PluginRunTest, ADifferentialRunRemovesWhatLeftTheApplicationsFolder) {
    TaskSpec spec = WithPlugin();
    // complementary makes the run differential. The two files deleted from the application folder
    // must lose their copies in the set, and the report counts them as two deleted files.
    spec.complementary = true;
    Import(spec);
    ASSERT_EQ(Run("Docs").exitCode, 0);
    ::unlink((app + "/profile/recent").c_str());
    ::unlink((app + "/editor.conf").c_str());
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(Exists(destination + "/DocsSet/" + stored + "/editor.conf"));
    EXPECT_FALSE(Exists(destination + "/DocsSet/" + stored + "/data/profile/recent"));
    EXPECT_TRUE(HasLine(run.out, "Deleted Files:2")) << run.out;
}

TEST_F(PluginRunTest, AnArchiveHoldsPlugMembersAndNoWorkingFilesRemain) {
    TaskSpec spec = WithPlugin();
    spec.dtype = 1;
    Import(spec);
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The script prints each Plug/ member, sorted, as name=repr(bytes), so the expected text below
    // shows the registry export's line ends escaped.
    const ProcessResult members = RunProcess(
        {"/usr/bin/python3", "-c",
         "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
         "print('\\n'.join(sorted(i.filename + '=' + repr(z.read(i)) for i in z.infolist()"
         " if i.filename.startswith('Plug/'))))",
         destination + "/DocsSet.zip"});
    ASSERT_EQ(members.exitCode, 0) << members.err;
    EXPECT_EQ(members.out,
              "Plug/Editor-Settings/data/profile/keys/map.json=b'{}'\n"
              "Plug/Editor-Settings/data/profile/recent=b'a.txt'\n"
              "Plug/Editor-Settings/editor.conf=b'font=mono'\n"
              "Plug/Editor-Settings/reg/Registry.reg=b'REGEDIT4\\r\\r[HKEY_CURRENT_USER\\\\Software"
              "\\\\Editor]\\r\"On\"=dword:00000001\\r\\r\\nREGEDIT4\\r\\r[HKEY_CURRENT_USER\\\\"
              "Software\\\\Editor Keys]\\r\"On\"=dword:00000001\\r\\r\\n'\n");
    // No working file of the run, such as the registry export, may stay in the temporary folder,
    // and the destination holds only the task file and the archive.
    EXPECT_TRUE(ListFolder(temporary).empty()) << ListFolder(temporary).front();
    EXPECT_EQ(ListFolder(destination), (std::vector<std::string>{"Docs.kbt", "DocsSet.zip"}));
}

TEST_F(PluginRunTest, PlugInDataGoesBelowTheSetFolderOnAnFtpServer) {
    const std::string served = MakeTempFolder("served");
    ::mkdir((served + "/base").c_str(), 0755);
    FtpServer server(served);
    TaskSpec spec = WithPlugin();
    OnFtpServer(spec, server.Port(), "pw");
    Import(spec);
    const ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Tree(served + "/base/DocsSet/Plug"), kPlugTree);
    EXPECT_TRUE(ListFolder(temporary).empty());
}

TEST_F(PluginRunTest, ARunningApplicationWithoutAnAnswerAbortsTheRun) {
    // This very test program plays the application that must be closed.
    WriteFile(home + "/Plugins/editor.xml",
              ReadFile(home + "/Plugins/editor.xml")
                  .replace(ReadFile(home + "/Plugins/editor.xml").find("kelvo-no-such-editor"), 20,
                           "integration_tests"));
    // All 20 characters of "kelvo-no-such-editor" are replaced, so the plug-in now waits on this
    // running test binary. No answer can come, so the run ends with exit code 2, an Aborted status
    // and no set folder.
    Import(WithPlugin());
    const ProcessResult run = Run("Docs");
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_TRUE(HasLine(run.out, "Status:  Aborted")) << run.out;
    EXPECT_FALSE(Exists(destination + "/DocsSet"));
}

TEST_F(PluginRunTest, AMailClientItemTravelsAsItsPackageInTheItemsPlace) {
    TaskSpec spec = Spec();
    // A file item with special="1" names a registry key in info. The run exports that key to
    // Editor.reg in the home folder, stores it below the set at that full path and deletes it
    // after the copy, with CRLF line ends unlike the plug-in export.
    spec.edits = {{"</ExclusionMask>",
                   "</ExclusionMask><file special=\"1\" "
                   "info=\"HKEY_CURRENT_USER\\Software\\Editor\"><path>Editor.reg</path></file>"}};
    Import(spec);
    ProcessResult run = Run("Docs");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string export_ =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Editor]\r\n\"On\"=dword:00000001\r\n";
    EXPECT_EQ(ReadFile(destination + "/DocsSet" + home + "/Editor.reg"), export_);
    EXPECT_FALSE(Exists(home + "/Editor.reg")) << "the package goes after the copy";
    EXPECT_TRUE(HasLine(run.out, "Transferred Files: 4")) << run.out;

    // Only the task name changes, so the archive is still DocsSet.zip, named after the set.
    spec.name = "Zipped";
    spec.dtype = 1;
    Import(spec);
    run = Run("Zipped");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const ProcessResult member =
        RunProcess({"/usr/bin/python3", "-c",
                    "import zipfile,sys; "
                    "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                    destination + "/DocsSet.zip", home.substr(1) + "/Editor.reg"});
    EXPECT_EQ(member.out, export_) << member.err;
    EXPECT_FALSE(Exists(home + "/Editor.reg"));
}

TEST_F(PluginRunTest, PlugInDataAndMailClientPackagesGoOnADiscInTheSetFolder) {
    TaskSpec spec = WithPlugin();
    spec.rb = 4;
    spec.destination = "/media/cdrom";
    spec.edits = {{"</ExclusionMask>",
                   "</ExclusionMask><file special=\"1\" "
                   "info=\"HKEY_CURRENT_USER\\Software\\Editor\"><path>Editor.reg</path></file>"}};
    Import(spec);
    const std::string image = MakeTempFolder("discs") + "/disc.iso";
    // The burner variable points the burn at an image file, which xorriso then lists as quoted
    // paths.
    const ProcessResult run = Cli({"run", "Docs"}, {{"KELVOBACKUP_BURNER", "stdio:" + image}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string listing =
        RunProcess({"/usr/bin/xorriso", "-indev", image, "-find", "/", "--"}).out;
    for (const std::string& path : std::vector<std::string>{
             "/DocsSet/Plug/Editor-Settings/editor.conf",
             "/DocsSet/Plug/Editor-Settings/reg/Registry.reg", "/DocsSet" + home + "/Editor.reg"})
        EXPECT_NE(listing.find("'" + path + "'"), std::string::npos) << path << "\n" << listing;
    EXPECT_FALSE(Exists(home + "/Editor.reg")) << "the package goes after the burn";
}
