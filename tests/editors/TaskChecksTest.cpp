/*
 * Tests the task editor's page checks and the guard that keeps backups away from the program's
 * task files. CheckPage throws std::invalid_argument with the text "key: message" for the page at
 * fault. Each case starts from a task that passes all four pages, makes one change, and expects
 * only the named page to fail. AmongTaskFiles returns a non-empty text when the backup target
 * would overlap the tasks folder.
 */
#include "app/Options.h"
#include "editors/BackupForm.h"
#include "editors/TaskEditorRules.h"
#include "files/Connection.h"
#include "platform/AutostartEntry.h"
#include "platform/Environment.h"
#include "support/TestEnvironment.h"
#include "task/KBT.h"
#include "task/TaskCheck.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::TaskEditorRules;

// Each page's check names the setting at fault and says what to do; a page
// without fault passes whatever the others hold.
TEST(TaskChecksTest, EachPageNamesTheSettingAtFault) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    // The SMTP server is emptied so that any email notification fails on the missing server.
    TOptions options{test::MakeTempFolder("options"), "ann", TheAutostartEntry()};
    options.SMTPServer = "";
    const struct {
        const char* what;
        std::function<void(KBT&)> change;
        int page;
        const char* key;
        const char* message;
    } rows[] = {
        {"no name", [](KBT& t) { t.FGeneral.Name = ""; }, kGeneralPage, "Name",
         "Please reenter name"},
        {"the template's name", [](KBT& t) { t.FGeneral.Name = "default"; }, kGeneralPage, "Name",
         "Please reenter name"},
        {"no set name", [](KBT& t) { t.FGeneral.ArchiveFolderName = ""; }, kGeneralPage,
         "ArchiveFolderName", "Please reenter Archive / Folder"},
        {"an FTP server without a host",
         [](KBT& t) { BackupForm::ChooseDestination(t, kFtpServer, false, ""); }, kDestinationPage,
         "ftp.Host", "Please enter a valid value on \"Host name\""},
        {"an FTP server without a folder",
         [](KBT& t) {
             BackupForm::ChooseDestination(t, kFtpServer, false, "");
             t.FDestination.Folder.Endpoint.Ftp->Host = "nas";
         },
         kDestinationPage, "ftp.InitDir",
         "Please enter a valid value on \"Initial remote directory\""},
        {"a LAN folder not chosen",
         [](KBT& t) { BackupForm::ChooseDestination(t, kLanFolder, false, ""); }, kDestinationPage,
         "path", "Please choose a LAN Folder"},
        {"no folder", [](KBT& t) { t.FDestination.Folder.SetPath(""); }, kDestinationPage, "path",
         "Please choose a Folder"},
        {"mail without a server",
         [](KBT& t) {
             // Checking an email box on the errors row is enough to fail, and the key reported is
             // the summary row's email key.
             BackupForm::SetNotificationBox(t, BackupForm::kErrors, BackupForm::kEmail, true);
         },
         kEventsPage, "OnSummary-show.email", "Please fill SMTP details in Options window."},
        {"volumes too small",
         [](KBT& t) {
             // "1000" parses to 1000 bytes, below the 65536-byte minimum.
             BackupForm::ChooseCompression(t, true);
             BackupForm::SetSplit(t, true, "1000");
         },
         kOptionsPage, "archive.split", "65536 bytes (64 KB) at the least"},
        {"a program with arguments", [](KBT& t) { t.FGeneral.StartRunPath = "/bin/echo before"; },
         kEventsPage, "StartRunPath", "(a path without arguments is wanted)"},
        {"a program that is not there", [](KBT& t) { t.FGeneral.EndRunPath = "/nowhere/x"; },
         kEventsPage, "EndRunPath", "The program to run after the task, /nowhere/x, is not there"},
        {"a line break in a server folder",
         [](KBT& t) {
             BackupForm::ChooseDestination(t, kFtpServer, false, "");
             t.FDestination.Folder.Endpoint.Ftp->Host = "nas";
             t.FDestination.Folder.Endpoint.Ftp->InitDir = "up\r\nDELE a.txt";
         },
         kDestinationPage, "ftp.InitDir", "holds a line break"},
    };
    // Each row builds a fresh task. Before the change every page must pass, so the failure can
    // only come from the row's change.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KBT task(tasks, "Docs");
        task.FGeneral.Type = 0;
        task.FGeneral.ArchiveFolderName = "Docs";
        task.FDestination.Folder.SetPath("/home/ann/Backup");
        for (int page : {kGeneralPage, kDestinationPage, kOptionsPage, kEventsPage})
            EXPECT_NO_THROW(CheckPage(task, page, &options)) << page;
        row.change(task);
        for (int page : {kGeneralPage, kDestinationPage, kOptionsPage, kEventsPage}) {
            if (page != row.page) {
                EXPECT_NO_THROW(CheckPage(task, page, &options)) << page;
                continue;
            }
            try {
                CheckPage(task, page, &options);
                ADD_FAILURE() << "passed";
            } catch (const std::invalid_argument& error) {
                const std::string text = error.what();
                // The key is the text before the first colon, and the message only needs to appear
                // somewhere in the rest.
                EXPECT_EQ(text.substr(0, text.find(':')), row.key);
                EXPECT_NE(text.find(row.message), std::string::npos) << text;
            }
        }
    }
    // With a server, the mail needs an address: the General page's field.
    KBT task(tasks, "Docs");
    // With a server set, the summary email now fails on the missing notification address instead,
    // under the key "Email".
    options.SMTPServer = "mail.example.org";
    task.FGeneral.OnSummaryEmail = true;
    try {
        CheckPage(task, kEventsPage, &options);
        ADD_FAILURE() << "passed";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Email: Please enter a notification email first.");
    }
}

// A backup with type 0 goes to destination plus set name. It is refused when that equals the tasks
// folder, lies inside it, or contains it. Type 1 uses the destination itself, so the set name is
// empty there.
TEST(TaskChecksTest, BackupsNeverGoAmongOrOverTheProgramsTaskFiles) {
    const std::string root = test::MakeTempFolder("root");
    const std::string data = root + "/data", tasks = data + "/Tasks/";
    // The tasks folder must exist, because the check compares real locations.
    ASSERT_TRUE(CreateFolders(tasks));
    struct Case {
        std::string destination, set;
        int type;
        bool refused;
    };
    const Case cases[] = {
        {data, "Tasks", 0, true},           // the set would be the tasks folder
        {data + "/Tasks", "Docs", 0, true}, // inside it
        {data + "/./Tasks/sub", "Docs", 0, true},
        {root, "data", 0, true}, // the set would hold it
        {data, "Docs", 0, false},
        {data + "/Backup", "Docs", 0, false}, // the default backup folder
        {data, "", 1, true},                  // a second folder holding it
        {data + "/Mirror", "", 1, false},
    };
    for (const Case& c : cases) {
        KBT task(tasks, "Docs");
        task.FGeneral.Type = c.type;
        task.FGeneral.ArchiveFolderName = c.set;
        task.FDestination.Folder.SetPath(c.destination);
        // Any non-empty text means the target was refused.
        EXPECT_EQ(!AmongTaskFiles(task, tasks).empty(), c.refused) << c.destination << " " << c.set;
    }
}
