/*
 * Checks what happens at the end of a run: which notification, sound and mail the task's general
 * settings pick from the run's errors, warnings and summaries, how the report mail is written, and
 * when a successful backup logs the session off or powers the computer off. The later tests run
 * the real engine with passes that only log entries and write the final report. A host records
 * notifications and the session-end notice into the recording session control's call list, so the
 * order of notice, log-off and power-off can be checked.
 */
#include "app/Options.h"
#include "engine/BO.h"
#include "engine/Backup.h"
#include "engine/ReportMail.h"
#include "engine/RunNotification.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/AutostartEntry.h"
#include "support/FakePlatform.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Builds a run with the given numbers of error and warning lines; two summary lines are always
// present.
RunCategories Categories(int errors, int warnings) {
    RunCategories run;
    for (int i = 0; i < errors; ++i)
        run.Errors.push_back("e" + std::to_string(i));
    for (int i = 0; i < warnings; ++i)
        run.Warnings.push_back("w" + std::to_string(i));
    run.Summaries = {"Files processed: 2", "Status: done"};
    return run;
}

} // namespace

// The window kind follows the worst category that is shown, while the text comes from the last
// shown category that has lines. In the first row the tray summary replaces the error text, yet
// the window stays an error window. "None" counts as not shown. In the last row the error setting
// is shown but there are no errors, so nothing is shown.
TEST(RunNotificationTest, TheLastShownCategoryGivesTheTextAndTheWorstOneTheKind) {
    struct Case {
        int errors, warnings;
        std::string errorShow, warningShow, summaryShow;
        NotificationKind kind;
        std::string caption, text;
    } cases[] = {
        // The summary text replaces the error text; the window stays an error window.
        {1, 0, "Popup", "", "Tray", NotificationKind::Error, "Docs Error Notification",
         "\nFiles processed: 2\nStatus: done"},
        {1, 1, "Popup", "Popup", "", NotificationKind::Error, "Docs Error Notification", "\nw0"},
        {0, 2, "", "Tray", "", NotificationKind::Warning, "Docs Warning Notification", "\nw0\nw1"},
        {0, 0, "Popup", "Popup", "Popup", NotificationKind::Summary, "Docs Summary Notification",
         "\nFiles processed: 2\nStatus: done"},
        {1, 1, "Tray", "Tray", "None", NotificationKind::Error, "Docs Error Notification", "\nw0"},
        {0, 1, "Popup", "", "", NotificationKind::None, "", ""},
    };
    for (const Case& c : cases) {
        TmGeneral general;
        general.Name = "Docs";
        general.OnErrorShow = c.errorShow;
        general.OnWarningShow = c.warningShow;
        general.OnSummaryShow = c.summaryShow;
        const RunNotification n = BuildRunNotification(general, Categories(c.errors, c.warnings));
        SCOPED_TRACE(c.caption + "|" + c.text);
        EXPECT_EQ(n.Kind, c.kind);
        EXPECT_EQ(n.Caption, c.caption);
        EXPECT_EQ(n.Text, c.text);
        EXPECT_EQ(n.Subject, c.kind == NotificationKind::None ? "" : "Docs");
    }
}

// Checked in order error, warning, summary; the first category with lines whose play flag is set
// gives the sound. Row three has no errors and warning sound off, so the summary, which always has
// lines, plays.
TEST(RunNotificationTest, TheSoundIsTheFirstCategoryThatHasLinesAndPlays) {
    struct Case {
        int errors, warnings;
        bool errorPlay, warningPlay, summaryPlay;
        std::string sound;
    } cases[] = {
        {1, 1, true, true, true, "werror.wav"},
        {1, 1, false, true, true, "wwarning.wav"},
        {0, 1, true, false, true, "wsummary.wav"},
        {0, 0, true, true, false, ""},
    };
    for (const Case& c : cases) {
        TmGeneral general;
        general.OnErrorPlay = c.errorPlay;
        general.OnWarningPlay = c.warningPlay;
        general.OnSummaryPlay = c.summaryPlay;
        EXPECT_EQ(BuildRunNotification(general, Categories(c.errors, c.warnings)).Sound, c.sound);
    }
}

class ReportMailTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("options");
    // Points the configuration directory into the test folder, so TOptions reads no real user
    // settings.
    test::ScopedEnv config{"XDG_CONFIG_HOME", folder + "/config"};
    TOptions options{folder, "ann", TheAutostartEntry()};
};

// Kind 1, 2 and 3 stand for summary, warning and error. A mail is sent only when a category that
// has lines asks for mail, and it then takes the kind of the worst category present. An error
// setting with no errors sends nothing.
TEST_F(ReportMailTest, OneMailAtMostOfTheWorstKindWhenACategoryAsksForIt) {
    struct Case {
        int errors, warnings;
        bool errorMail, warningMail, summaryMail;
        int kind; // 0: no mail
    } cases[] = {
        {0, 1, true, false, false, 0}, // warnings only, the error mail set
        {0, 0, false, false, true, 1}, {0, 1, false, true, false, 2},
        {1, 1, false, true, false, 3}, // sent for the warnings, of the error kind
        {1, 0, false, false, true, 3}, {0, 0, true, true, false, 0},
    };
    for (const Case& c : cases) {
        TmGeneral general;
        general.Email = "ann@example.org";
        general.OnErrorEmail = c.errorMail;
        general.OnWarningEmail = c.warningMail;
        general.OnSummaryEmail = c.summaryMail;
        const auto mail = BuildReportMail(general, Categories(c.errors, c.warnings), options);
        EXPECT_EQ(mail ? mail->Kind : 0, c.kind) << c.errors << c.warnings;
    }
    // Without an address no mail is built, even when a category asks for one.
    TmGeneral noAddress;
    noAddress.OnSummaryEmail = true;
    EXPECT_FALSE(BuildReportMail(noAddress, Categories(0, 0), options));
}

TEST_F(ReportMailTest, TheMessageCarriesTheSubjectTheSummaryAndTheSignature) {
    TmGeneral general;
    general.Name = "Docs";
    // Addresses split at ';' and ',', with surrounding blanks dropped.
    general.Email = "ann@example.org; bob@example.org,carl@example.org";
    general.OnWarningEmail = true;
    const auto mail = BuildReportMail(general, Categories(0, 1), options);
    ASSERT_TRUE(mail);
    EXPECT_EQ(MailRecipients(mail->To),
              (std::vector<std::string>{"ann@example.org", "bob@example.org", "carl@example.org"}));
    // The date is passed in, so the whole message, with its CRLF line ends, can be compared
    // exactly.
    const std::string text = MailMessageText(*mail, "Sat, 12 Dec 2026 10:00:00 +0000");
    const std::string expected = "From: \"Kelvo Backup Reports\" <reports@kelvobackup.example>\r\n"
                                 "To: ann@example.org, bob@example.org, carl@example.org\r\n"
                                 "Subject: Kelvo Backup - Warning Report\r\n"
                                 "Date: Sat, 12 Dec 2026 10:00:00 +0000\r\n"
                                 "MIME-Version: 1.0\r\n"
                                 "Content-Type: text/plain; charset=UTF-8\r\n"
                                 "Content-Transfer-Encoding: 8bit\r\n\r\n"
                                 "Warning report for backup task \"Docs\"\r\n\r\n"
                                 "Files processed: 2\r\nStatus: done\r\n\r\n\r\n" +
                                 Msg("_MailSignature") + "\r\n";
    EXPECT_EQ(text, expected);
}

namespace {

// Real passes that log what the test asks for and end with the report.
struct LoggingPasses : RunPasses {
    int warnings = 0, errors = 0;
    void RunOperation(TBO& bo) override {
        if (bo.FPrescan)
            return;
        bo.AttachRunLists();
        TDebug& log = bo.FBackup.Task().Log();
        log.BeginRun();
        for (int i = 0; i < warnings; ++i)
            log.AddEntry(1, kLogWarning, "warning");
        for (int i = 0; i < errors; ++i)
            log.AddEntry(1, kLogError, "error");
        bo.FinalReport();
    }
};

struct NotifiedHost : test::QuietRunHost {
    void Notify(TBackup&, const RunNotification& n) override { notifications.push_back(n); }
    // Told before the session ends, in the same list as the session's calls.
    bool ConfirmSessionEnd(TBackup&, const SessionEndNotice& notice) override {
        if (calls)
            calls->push_back("Told: " + notice.Text);
        return !cancel;
    }
    std::vector<RunNotification> notifications;
    std::vector<std::string>* calls = nullptr;
    bool cancel = false;
};

} // namespace

// Each row gives the operation, the log-off and shut-down flags, the warning count, the expected
// session calls and whether the user cancels. A warning or a restore produces no calls at all.
// Log-off comes before power-off, and a cancelled notice leaves only the notice in the list.
TEST(RunEndTest, OnlyASuccessfulBackupLogsOffOrPowersOffAndLogOffComesFirst) {
    const std::string ok = "Told: The backup ended successfully: ";
    struct Case {
        int operation;
        bool logOff, shutDown;
        int warnings;
        std::vector<std::string> calls;
        bool cancel = false;
    } cases[] = {
        {kBackupOperation, false, true, 0, {ok + "the computer will be powered off.", "PowerOff"}},
        {kBackupOperation,
         true,
         true,
         0,
         {ok + "the session will be logged off and the computer powered off.", "LogOff",
          "PowerOff"}},
        {kBackupOperation, true, false, 0, {ok + "the session will be logged off.", "LogOff"}},
        {kBackupOperation, true, true, 1, {}},
        {kRestoreOperation, true, true, 0, {}},
        {kBackupOperation, false, false, 0, {}},
        {kBackupOperation, false, true, 0, {ok + "the computer will be powered off."}, true},
    };
    const std::string tasks = test::MakeTempFolder("events") + "/";
    for (const Case& c : cases) {
        test::RecordingSessionControl session;
        // The recording session control takes log-off and power-off calls instead of acting on the
        // machine.
        TaskEnvironment environment{tasks, {}, &SystemClock(), nullptr, nullptr, &session};
        TBackup entry(tasks, "Events", environment);
        entry.Task().FDestination.Folder.SetPath(test::MakeTempFolder("backups"));
        entry.Task().FGeneral.LogOff = c.logOff;
        entry.Task().FGeneral.ShutDown = c.shutDown;
        entry.Task().FGeneral.OnSummaryShow = "Popup";
        LoggingPasses passes;
        passes.warnings = c.warnings;
        NotifiedHost host;
        host.calls = &session.calls;
        host.cancel = c.cancel;
        entry.Engine().SetPasses(&passes);
        entry.Engine().SetHost(&host);
        entry.Engine().Start(c.operation);
        entry.Engine().WaitIdle();
        EXPECT_EQ(session.calls, c.calls) << c.logOff << c.shutDown << c.warnings;
        // With summaries shown as a popup, every row ends with exactly one notification, whatever
        // happens to the session.
        ASSERT_EQ(host.notifications.size(), 1u);
        EXPECT_EQ(host.notifications[0].Kind,
                  c.warnings ? NotificationKind::Warning : NotificationKind::Summary);
        // The notification text carries the report's counter lines, so the final report ran before
        // the notification was built.
        EXPECT_NE(host.notifications[0].Text.find("\nTransferred Files: 0"), std::string::npos);
        if (c.cancel) {
            EXPECT_NE(test::ReadFile(entry.Task().Log().FileName())
                          .find("Cancelled by the user: the session stays as it is."),
                      std::string::npos);
        }
    }
}
