// The pages of the backup task editor, driven by their inputs' names: what
// the user does goes into the task through the core's rules, and the page
// shows what the rules made of it.
#include "UiTest.h"

#include "app/FtpConnections.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "editors/BackupForm.h"
#include "forms/BackupEditor.h"
#include "forms/EventsPage.h"
#include "forms/FtpSettingsPanel.h"
#include "forms/GeneralPage.h"
#include "forms/OptionsPage.h"
#include "pickers/FtpConnectionsWindow.h"
#include "pickers/FtpFolderDialog.h"
#include "support/FtpServer.h"
#include "task/KBT.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

// A page over a task of its own, shown again after each change as the
// editor shows every page.
template <typename Page> struct Shown {
    // Members are built in declaration order, so the folder exists before the task loads from it,
    // and the task exists before the page that edits it.
    std::string tasks = MakeTempFolder("tasks") + "/";
    KBT task{tasks, "Docs"};
    Page page{task, nullptr};
    Shown() {
        task.FGeneral.Type = 0;
        task.FGeneral.ArchiveFolderName = "Docs";
        task.FGeneral.ItemCollision = "version";
        // Reloading on every Changed makes the widgets show what the task holds after the rules
        // ran, and that is what the assertions read back.
        QObject::connect(&page, &EditorPage::Changed, &page, [this] { page.Load(); });
        page.Load();
        page.show();
    }
    template <typename Widget> Widget* Input(const char* name) {
        auto* widget = page.template findChild<Widget*>(name);
        // A missing name stops the run at once with that name, instead of failing later on a null
        // pointer.
        if (!widget)
            qFatal("no input %s", name);
        return widget;
    }
    // Real key clicks over the selected text replace it as typing does, firing one edit per key,
    // so the rules tied to edits run as they would for a user.
    void Type(const char* name, const QString& text) {
        auto* field = Input<QLineEdit>(name);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

} // namespace

class BackupEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TheSetsNameFollowsTheTasksNameUntilChanged();
    void HistoryBoxesRefuseAZipWithTheWarning();
    void EncryptionQualityAndAPasswordSelectAZip();
    void ThePasswordsMustAgreeBeforeTheyAreStored();
    void SelfExtractingAndSplitExcludeEachOther();
    void TheSummaryRowLocksTheOtherRowsBoxes();
    void ProgramsAndPowerActions();
    void AFaultTurnsToItsPageAndField();
    void ClosingAfterChangesAsks();
    void TheWizardGoesPageByPage();
    void EachKindShowsItsPanel();
    void ARemovableDiskIsChosenFromItsDrives();
    void TestConnectionLogsInForReal();
    void TheScheduleIsSavedWithTheTask();
    void SavedConnectionsAndTheProxyFillTheTasksServer();
    void AnotherTasksSetIsRefused();
    void TheServersFoldersArePickedThroughTheConnection();
};

void BackupEditorTest::TheSetsNameFollowsTheTasksNameUntilChanged() {
    Shown<GeneralPage> s;
    s.Type("edtName", "Papers");
    QCOMPARE(s.task.FGeneral.Name, std::string("Papers"));
    QCOMPARE(s.Input<QLineEdit>("edtArchiveFolderName")->text(), QString("Papers"));
    s.Type("edtArchiveFolderName", "Mine");
    // The set's name copies the task's name only while the user has not edited it; once it is
    // edited, a later name change leaves it alone.
    s.Type("edtName", "Letters");
    QCOMPARE(s.task.FGeneral.ArchiveFolderName, std::string("Mine"));
    s.Type("edtEmail", "ann@example.org");
    QCOMPARE(s.task.FGeneral.Email, std::string("ann@example.org"));
    // WidgetFor maps a task field's name to the input that edits it, and that is how a problem is
    // turned into a focused field.
    QCOMPARE(s.page.WidgetFor("Email"), static_cast<QWidget*>(s.Input<QLineEdit>("edtEmail")));
}

void BackupEditorTest::HistoryBoxesRefuseAZipWithTheWarning() {
    Shown<OptionsPage> s;
    auto* incremental = s.Input<QCheckBox>("checkVersionControl");
    auto* differential = s.Input<QCheckBox>("checkDifferentialBackup");
    QVERIFY(incremental->isChecked() && incremental->isEnabled());
    // Checking differential turns on Complementary and sets collisions to full, while the
    // incremental box stays checked.
    differential->click();
    QVERIFY(s.task.FGeneral.Complementary);
    QCOMPARE(s.task.FGeneral.ItemCollision, std::string("full"));
    QVERIFY(incremental->isChecked());
    // Choosing ZIP unchecks and disables incremental and clears Complementary, since history is
    // offered only without compression.
    s.Input<QRadioButton>("rbZipCompression")->click();
    QVERIFY(!incremental->isChecked() && !incremental->isEnabled());
    QVERIFY(!s.task.FGeneral.Complementary);
    // The rules refuse what a box that is enabled asks: the warning, unchecked.
    s.Input<QRadioButton>("rbNoCompression")->click();
    s.task.FDestination.archive = true; // as a ZIP chosen elsewhere would
    // SetNextAnswer answers the next message box ahead of time so it does not block, and LastText
    // then holds what the box said.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    // The page has not reloaded since archive was set, so the box is still enabled and the click
    // reaches the rules, which warn and leave it unchecked.
    incremental->click();
    QCOMPARE(MessageBox::LastText(),
             QString("The Incremental/Diferential option is available only if there is no "
                     "compression!"));
    QVERIFY(!incremental->isChecked());
    QCOMPARE(s.task.FGeneral.ItemCollision, std::string("full"));
    // Stacking: keep the last N.
    s.Input<QRadioButton>("rbStack")->click();
    auto* keep = s.Input<QCheckBox>("checkKeepOnlyTheLast");
    QVERIFY(keep->isEnabled());
    // Unchecking keep-only-the-last sets purge to 0, and checking it again sets 3.
    keep->setChecked(false);
    QCOMPARE(s.task.FGeneral.purge, int64_t(0));
    keep->setChecked(true);
    QCOMPARE(s.task.FGeneral.purge, int64_t(3));
}

void BackupEditorTest::EncryptionQualityAndAPasswordSelectAZip() {
    Shown<OptionsPage> s;
    auto* zip = s.Input<QRadioButton>("rbZipCompression");
    // Moving the quality slider selects ZIP on its own and stores the value 4.
    s.Input<QSlider>("tbQuality")->setValue(4);
    QVERIFY(zip->isChecked());
    QCOMPARE(s.task.FDestination.Archive.FQuality, int64_t(4));
    s.Input<QRadioButton>("rbNoCompression")->click();
    // With no compression the slider is disabled; typing a password then selects ZIP again,
    // together with the ZIP password mode.
    QVERIFY(!s.Input<QSlider>("tbQuality")->isEnabled());
    s.Type("editEnterPassword", "s");
    QVERIFY(zip->isChecked());
    QVERIFY(s.Input<QRadioButton>("rbZipPassword")->isChecked());
    s.Input<QRadioButton>("rbAesEncryption")->click();
    QCOMPARE(s.task.FDestination.Archive.FSecurity, std::string("AES"));
    // Turning encryption off also empties the password field.
    s.Input<QRadioButton>("rbNoEncryption")->click();
    QVERIFY(s.Input<QLineEdit>("editEnterPassword")->text().isEmpty());
}

void BackupEditorTest::ThePasswordsMustAgreeBeforeTheyAreStored() {
    Shown<OptionsPage> s;
    s.Input<QRadioButton>("rbZipPassword")->click();
    s.Type("editEnterPassword", "secret");
    s.Type("editRetypePassword", "secreT");
    // CheckInputs returns the problem together with the task field it concerns; the retype field
    // is cleared and nothing is stored until the two entries match.
    const std::optional<PageProblem> problem = s.page.CheckInputs();
    QVERIFY(problem);
    QCOMPARE(problem->Message, std::string("Passwords aren't identical!"));
    QCOMPARE(s.page.WidgetFor(problem->Field),
             static_cast<QWidget*>(s.Input<QLineEdit>("editEnterPassword")));
    QVERIFY(s.Input<QLineEdit>("editRetypePassword")->text().isEmpty());
    QVERIFY(s.task.FDestination.Archive.FPassword.empty());
    s.Type("editRetypePassword", "secret");
    QVERIFY(!s.page.CheckInputs());
    QCOMPARE(s.task.FDestination.Archive.FPassword, std::string("secret"));
}

void BackupEditorTest::SelfExtractingAndSplitExcludeEachOther() {
    Shown<OptionsPage> s;
    s.Input<QRadioButton>("rbZipCompression")->click();
    auto* split = s.Input<QCheckBox>("cbSplitArchive");
    auto* list = s.Input<QComboBox>("comboSplitSize");
    QVERIFY(!list->isEnabled());
    split->click();
    QVERIFY(list->isEnabled());
    // 100 MB is stored in bytes: 100 × 1024 × 1024 = 104857600.
    list->setCurrentText("100 MB");
    QCOMPARE(s.task.FDestination.Archive.FSplitSize, uint64_t(104857600));
    // Self-extracting unchecks split and sets the size to 0; checking split again unchecks
    // self-extracting and brings back the 104857600 still chosen in the list.
    s.Input<QCheckBox>("cbSelfExtracting")->click();
    QVERIFY(!split->isChecked());
    QCOMPARE(s.task.FDestination.Archive.FSplitSize, uint64_t(0));
    split->click();
    QVERIFY(!s.Input<QCheckBox>("cbSelfExtracting")->isChecked());
    QCOMPARE(s.task.FDestination.Archive.FSplitSize, uint64_t(104857600));
}

void BackupEditorTest::TheSummaryRowLocksTheOtherRowsBoxes() {
    Shown<EventsPage> s;
    auto* errorsMail = s.Input<QCheckBox>("errorsSendEmail");
    QVERIFY2(!errorsMail->isEnabled(), "the row is off");
    s.Input<QCheckBox>("checkNotifyOnSummary")->click();
    auto* summaryMail = s.Input<QCheckBox>("summarySendEmail");
    QVERIFY(summaryMail->isEnabled());
    // Mail for the summary turns on error and warning mail in the task, and shows the error row's
    // box checked and locked.
    summaryMail->click();
    QVERIFY(s.task.FGeneral.OnErrorEmail && s.task.FGeneral.OnWarningEmail);
    QVERIFY(errorsMail->isChecked() && !errorsMail->isEnabled());
    QVERIFY(s.Input<QCheckBox>("checkNotifyOnErrors")->isChecked());
    // Turning summary mail off unlocks the box but keeps it checked; turning the error row off
    // then clears its mail and disables the box.
    summaryMail->click();
    QVERIFY(errorsMail->isChecked() && errorsMail->isEnabled());
    s.Input<QCheckBox>("checkNotifyOnErrors")->click();
    QVERIFY(!s.task.FGeneral.OnErrorEmail);
    QVERIFY(!errorsMail->isChecked() && !errorsMail->isEnabled());
}

void BackupEditorTest::ProgramsAndPowerActions() {
    Shown<EventsPage> s;
    // SetNextFileName gives the next file dialog its answer, so Browse returns at once with that
    // path.
    FileDialog::SetNextFileName("/usr/bin/true");
    s.Input<QPushButton>("btnStartRunBrowse")->click();
    QCOMPARE(s.task.FGeneral.StartRunPath, std::string("/usr/bin/true"));
    s.Input<QCheckBox>("cbEndRunWait")->click();
    QVERIFY(s.task.FGeneral.EndRunWait);
    s.Input<QCheckBox>("chkShutdownComputer")->click();
    // Log off and shut down exclude each other: the later click wins and unchecks the other.
    s.Input<QCheckBox>("chkLogOffComputer")->click();
    QVERIFY(s.task.FGeneral.LogOff && !s.task.FGeneral.ShutDown);
    QVERIFY(!s.Input<QCheckBox>("chkShutdownComputer")->isChecked());
}

namespace {

// An editor over a task of its own.
struct Editing {
    // tasks must be initialised before task, which loads from it, so the declaration order matters
    // here as in Shown.
    std::string tasks = MakeTempFolder("tasks") + "/";
    KBT task{tasks, "Docs"};
    std::unique_ptr<BackupEditor> editor;
    // Every test starts from a file-system destination in its own temporary folder, and tests that
    // need another kind switch it on the page.
    explicit Editing(BackupEditorSetup setup = {}) {
        task.FGeneral.Type = 0;
        task.FGeneral.ArchiveFolderName = "Docs";
        task.FDestination.Folder.SetPath(MakeTempFolder("backup"));
        editor = std::make_unique<BackupEditor>(task, std::move(setup));
        editor->show();
    }
    template <typename Widget> Widget* Input(const char* name) {
        // Unlike Shown, a missing name gives null here, so tests can assert that a button is
        // absent.
        return editor->findChild<Widget*>(name);
    }
    QPushButton* Button(const char* name) { return Input<QPushButton>(name); }
    void Type(const char* name, const QString& text) {
        auto* field = Input<QLineEdit>(name);
        // setText alone does not emit textEdited, so the signal is sent by hand to reach the
        // handlers that react to user edits.
        field->setText(text);
        Q_EMIT field->textEdited(text);
    }
};

} // namespace

void BackupEditorTest::AFaultTurnsToItsPageAndField() {
    // OtherNames lists the tasks already present, and Save checks the name against them.
    Editing e({.Wizard = false, .Existing = true, .OtherNames = {"Photos"}});
    QCOMPARE(e.editor->windowTitle(), QString("Backup Properties"));
    QCOMPARE(e.Input<QLabel>("summaryName")->text(), QString("Docs"));
    // Leaving a page checks it.
    e.Type("edtName", "");
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    Q_EMIT e.Input<QTabBar>("pages")->tabBarClicked(BackupForm::kSource);
    QCOMPARE(MessageBox::LastText(), QString("Please reenter name"));
    QCOMPARE(e.editor->CurrentPage(), int(BackupForm::kGeneral));
    QCOMPARE(e.editor->focusWidget(), static_cast<QWidget*>(e.Input<QLineEdit>("edtName")));
    // Saving checks every page: a mail without an address turns back to it.
    e.Type("edtName", "Photos");
    QCOMPARE(e.Input<QLabel>("summaryName")->text(), QString("Photos"));
    // Error mail is set on the task directly. The save below still checks General, which has no
    // address, and turns back there from Events.
    e.task.FGeneral.OnErrorEmail = true;
    Q_EMIT e.Input<QTabBar>("pages")->tabBarClicked(BackupForm::kEvents);
    QCOMPARE(e.editor->CurrentPage(), int(BackupForm::kEvents));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    e.Button("btnSave")->click();
    QCOMPARE(MessageBox::LastText(), QString("Please enter a notification email first."));
    QCOMPARE(e.editor->CurrentPage(), int(BackupForm::kGeneral));
    QCOMPARE(e.editor->focusWidget(), static_cast<QWidget*>(e.Input<QLineEdit>("edtEmail")));
    // Another task's name.
    e.task.FGeneral.Email = "ann@example.org";
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    e.Button("btnSave")->click();
    // Photos is in OtherNames, so the save is refused and the editor stays open.
    QCOMPARE(MessageBox::LastText(), QString("You cann't have two tasks with the same name!"));
    QVERIFY(e.editor->isVisible());
    // With the original name back there is no conflict; Run now accepts the dialog, and StartNow
    // tells the caller to start the task.
    e.task.FGeneral.Name = "Docs";
    e.Button("btnRunBackpNow")->click();
    QCOMPARE(e.editor->result(), int(QDialog::Accepted));
    QVERIFY(e.editor->StartNow());
}

void BackupEditorTest::ClosingAfterChangesAsks() {
    Editing e;
    QVERIFY2(!e.Button("btnRunBackpNow"), "only for a task that exists");
    MessageBox::SetNextAnswer(QMessageBox::No);
    e.Button("btnClose")->click();
    // A No keeps the editor open; only Yes closes it, rejected and without a start.
    QCOMPARE(MessageBox::LastText(), QString("Do you really want to quit this task?"));
    QVERIFY(e.editor->isVisible());
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    e.Button("btnClose")->click();
    QCOMPARE(e.editor->result(), int(QDialog::Rejected));
    QVERIFY(!e.editor->StartNow());
}

void BackupEditorTest::TheWizardGoesPageByPage() {
    Editing e({.Wizard = true});
    QVERIFY(!e.Button("btnSave"));
    QVERIFY(!e.Button("btnBack")->isEnabled());
    QVERIFY2(e.task.FGeneral.OnErrorShow == "Tray" && e.task.FGeneral.OnWarningPlay,
             "the wizard starts with errors and warnings shown and heard");
    e.Button("btnNext")->click();
    QVERIFY(e.Button("btnBack")->isEnabled());
    QCOMPARE(e.editor->CurrentPage(), int(BackupForm::kSource));
    e.Button("btnNext")->click();
    QCOMPARE(e.editor->CurrentPage(), int(BackupForm::kDestination));
    // Three more clicks pass the two pages between Destination and Events; on the last page Next
    // reads Finish and accepts.
    e.Button("btnNext")->click();
    e.Button("btnNext")->click();
    e.Button("btnNext")->click();
    QCOMPARE(e.editor->CurrentPage(), int(BackupForm::kEvents));
    QCOMPARE(e.Button("btnNext")->text(), QString("Finish"));
    e.Button("btnNext")->click();
    QCOMPARE(e.editor->result(), int(QDialog::Accepted));
}

void BackupEditorTest::EachKindShowsItsPanel() {
    // The setup names only a local folder, which the local choice takes later in this test.
    Editing e({.Destination = {.LocalFolder = "/home/ann/Backup"}});
    Q_EMIT e.Input<QTabBar>("pages")->tabBarClicked(BackupForm::kDestination);
    auto* caption = e.Input<QLabel>("lblDestinationCaption");
    QVERIFY2(!e.Input<QRadioButton>("rbCdDvd")->isEnabled(), "no writer, no disc");
    e.Input<QRadioButton>("rbFtpDest")->click();
    QCOMPARE(caption->text(), QString("Backup to remote location using FTP"));
    QVERIFY(e.Input<QLineEdit>("edtFTPHost")->isVisibleTo(e.editor.get()));
    QVERIFY(!e.Input<QLineEdit>("edtDestinationFolder")->isVisibleTo(e.editor.get()));
    QVERIFY2(e.task.FDestination.archive, "a new task on a server is a ZIP");
    QCOMPARE(e.Input<QLabel>("summaryDestination")->text(), QString("FTP"));
    e.Type("edtFTPHost", "nas.local");
    // The host typed on the page goes straight into the task's FTP connection.
    QCOMPARE(e.task.FDestination.Folder.Endpoint.Ftp->Host, std::string("nas.local"));
    // Saving names the first empty field of the server.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    // With the host filled, leaving the page reports the initial directory as the missing field
    // and puts the focus there.
    e.Button("btnClose")->setFocus();
    Q_EMIT e.Input<QTabBar>("pages")->tabBarClicked(BackupForm::kGeneral);
    QCOMPARE(MessageBox::LastText(),
             QString("Please enter a valid value on \"Initial remote directory\""));
    QCOMPARE(e.editor->focusWidget(),
             static_cast<QWidget*>(e.Input<QLineEdit>("edtFTPInitialDir")));

    e.Input<QRadioButton>("rbLANFolder")->click();
    QCOMPARE(e.Input<QLineEdit>("edtDestinationFolder")->text(), QString("My Network Places"));
    // The different-user box reveals the login fields, and turning it off clears the stored user
    // name.
    auto* login = e.Input<QCheckBox>("cbDifferentUser");
    QVERIFY(login->isVisibleTo(e.editor.get()));
    QVERIFY(!e.Input<QLineEdit>("edtLUser")->isVisibleTo(e.editor.get()));
    login->click();
    e.Type("edtLUser", "ann");
    QCOMPARE(e.task.FDestination.Folder.Endpoint.UserName, std::string("ann"));
    login->click();
    QVERIFY(e.task.FDestination.Folder.Endpoint.UserName.empty());

    e.Input<QRadioButton>("rbLocalFolder")->click();
    QCOMPARE(e.task.FDestination.Folder.FullName(), std::string("/home/ann/Backup"));
    QVERIFY2(!e.task.FDestination.archive, "a new task on a folder: plain copies");
    // The browse answer becomes the destination field's text.
    FileDialog::SetNextFileName("/media/ann/Backups");
    e.Button("btnBrowseDestination")->click();
    QCOMPARE(e.Input<QLineEdit>("edtDestinationFolder")->text(), QString("/media/ann/Backups"));
}

void BackupEditorTest::ARemovableDiskIsChosenFromItsDrives() {
    DestinationSetup destination;
    // Drives is called to list the mounts; only the two removable ones become choices, and the
    // fixed and optical ones are left out.
    destination.Drives = [] {
        return std::vector<DriveInfo>{
            {.MountPoint = "/", .Kind = DriveKind::Fixed},
            {.MountPoint = "/media/ann/USB", .Label = "USB", .Kind = DriveKind::Removable},
            {.MountPoint = "/media/ann/CARD", .Label = "CARD", .Kind = DriveKind::Removable},
            {.MountPoint = "/media/cdrom", .Kind = DriveKind::Optical}};
    };
    Editing e({.Existing = true, .Destination = destination});
    Q_EMIT e.Input<QTabBar>("pages")->tabBarClicked(BackupForm::kDestination);
    e.Input<QRadioButton>("rbRemovableDisk")->click();
    auto* drives = e.Input<QComboBox>("cmbDrive");
    QCOMPARE(drives->count(), 2);
    QCOMPARE(drives->currentIndex(), 0);
    // The first removable drive is selected and becomes the destination at once, and activating
    // the second one replaces it.
    QCOMPARE(e.task.FDestination.Folder.FullName(), std::string("/media/ann/USB"));
    Q_EMIT drives->activated(1);
    QCOMPARE(e.task.FDestination.Folder.FullName(), std::string("/media/ann/CARD"));
    // A removable disk offers formatting, stored in FormatDisk; split is disabled while the task
    // is not a ZIP.
    QVERIFY(e.Input<QCheckBox>("chkFormat")->isVisibleTo(e.editor.get()));
    QVERIFY2(!e.Input<QCheckBox>("chkSplit")->isEnabled(), "split files need a ZIP");
    e.Input<QCheckBox>("chkFormat")->click();
    QVERIFY(e.task.FGeneral.FormatDisk);
}

void BackupEditorTest::TestConnectionLogsInForReal() {
    // A real FTP server on a local port, so Test connection performs an actual login.
    FtpServer server(MakeTempFolder("served"));
    const std::string connections = MakeTempFolder("program") + "/FTPConnections.txt";
    // ConnectionsFile points the saved connections at a temporary file, which Save connection
    // writes to.
    Editing e({.Existing = true, .Destination = {.ConnectionsFile = connections}});
    e.Input<QRadioButton>("rbFtpDest")->click();
    e.Type("edtFTPHost", "127.0.0.1");
    e.Type("edtFTPPort", QString::number(server.Port()));
    e.Type("edtFtpUsername", "u");
    e.Type("edtFTPPassword", "pw");
    e.Type("edtFTPInitialDir", "base");
    e.Input<QCheckBox>("cbFTPPasive")->click();
    auto* status = e.Input<QLabel>("lblFTPStatus");
    e.Button("btnTestConnection")->click();
    // Connecting shows at once and the final status is awaited, so the login finishes after the
    // click returns.
    QCOMPARE(status->text(), QString("Status: Connecting to host ..."));
    QVERIFY(WaitFor([&] { return status->text() == "Status: Connected gracefully."; }));
    e.Type("edtFTPPassword", "wrong");
    e.Button("btnTestConnection")->click();
    QVERIFY(WaitFor([&] { return status->text().startsWith("Status: Cannot connect to FTP"); }));
    e.Button("btnSaveConnection")->click();
    QCOMPARE(status->text(), QString("Status: FTP Connection saved successfully."));
    // The written entry begins with the host followed by a bar.
    QVERIFY(ReadFile(connections).find("127.0.0.1|") != std::string::npos);
}

void BackupEditorTest::TheScheduleIsSavedWithTheTask() {
    Editing e({.Existing = true});
    Q_EMIT e.Input<QTabBar>("pages")->tabBarClicked(BackupForm::kScheduler);
    QCOMPARE(e.editor->CurrentPage(), int(BackupForm::kScheduler));
    QVERIFY(e.Input<QRadioButton>("rbNotScheduled")->isChecked());
    // Days can be set only when a day-of-week schedule is chosen, and the run-every field is
    // disabled then.
    QVERIFY(!e.Button("btnSetDays")->isEnabled());
    e.Input<QRadioButton>("rbDayOfWeek")->click();
    QVERIFY(e.Button("btnSetDays")->isEnabled());
    QVERIFY(!e.Input<QLineEdit>("edtDays")->isEnabled());
    e.Input<QRadioButton>("rbWeekTime")->click();
    QVERIFY(e.Input<QTimeEdit>("tmWeekHour")->isEnabled());
    e.Input<QTimeEdit>("tmWeekHour")->setTime(QTime(10, 0));
    // The days: none is refused, Monday, Wednesday and Friday taken.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Day Select"));
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            box->setChecked(false);
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        // The first button of the box is taken as OK; with no day checked it is refused with a
        // message and the dialog stays open.
        dialog->findChild<QDialogButtonBox*>()->buttons().first()->click();
        QCOMPARE(MessageBox::LastText(), QString("You must select at least one day!"));
        for (const char* day : {"Monday", "Wednesday", "Friday"})
            dialog->findChild<QCheckBox*>(day)->setChecked(true);
        dialog->findChild<QDialogButtonBox*>()->buttons().first()->click();
    });
    e.Button("btnSetDays")->click();
    QVERIFY2(e.task.FGeneral.SNotScheduled, "nothing stored before Save");
    // The days field refuses what is not 0 to 99.
    e.Input<QRadioButton>("rbRunEvery")->click();
    // 100, 1a and an empty field are each refused when editing finishes, so only whole numbers
    // from 0 to 99 pass.
    for (const char* text : {"100", "1a", ""}) {
        e.Type("edtDays", text);
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        Q_EMIT e.Input<QLineEdit>("edtDays")->editingFinished();
        QCOMPARE(MessageBox::LastText(),
                 QString("You must enter a numeric value between 0 and 99"));
    }
    e.Type("edtDays", "0");
    // Without a working day it would never run: Save sends the user to the set.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    e.Button("btnSave")->click();
    // A result of 0 means the dialog was not accepted and stays open.
    QCOMPARE(e.editor->result(), 0);
    QVERIFY(MessageBox::LastText().startsWith(
        "You must select at least one day! (\"Set working days\": with none"));
    QCOMPARE(e.editor->focusWidget(), static_cast<QWidget*>(e.Button("btnSetWorkingDays")));
    // Going back to the weekly schedule with its three days lets the save go through.
    e.Input<QRadioButton>("rbDayOfWeek")->click();
    e.Button("btnSave")->click();
    QCOMPARE(e.editor->result(), int(QDialog::Accepted));
    const TmGeneral& g = e.task.FGeneral;
    QVERIFY(g.SWeeks && !g.SNotScheduled && g.EnabledScheduler);
    // SWeeks_days and SWeeks_when hold the stored form of the days and timing chosen above, and
    // NextRunTime ends with the 10:00 set earlier.
    QCOMPARE(g.SWeeks_days, int64_t(135));
    QCOMPARE(g.SWeeks_when, int64_t(2));
    QCOMPARE(QString::fromStdString(g.NextRunTime).endsWith(" at 10:00:00 o'clock"), true);
}

void BackupEditorTest::SavedConnectionsAndTheProxyFillTheTasksServer() {
    const std::string connections = MakeTempFolder("program") + "/FTPConnections.txt";
    // Office has a saved proxy; Home, listed first, has only a host.
    TConnection office{.ConnName = "Office",
                       .Host = "ftp.office",
                       .Port = 2121,
                       .UserName = "ann",
                       .Pass = "pw",
                       .InitDir = "/up",
                       .PsvMode = true,
                       .SavProx = true,
                       .ProxyHost = "proxy.office",
                       .ProxyPort = 8080,
                       .ProxyMeth = "fpcmSite"};
    FtpConnections::Save(connections, {TConnection{.ConnName = "Home", .Host = "nas"}, office});
    Editing e({.Existing = true, .Destination = {.ConnectionsFile = connections}});
    int edited = 0;
    // EditConnections is replaced by a counter, so the edit button's effect is seen without
    // opening another window.
    e.editor->findChild<FtpSettingsPanel*>()->EditConnections = [&] { ++edited; };
    Q_EMIT e.Input<QTabBar>("pages")->tabBarClicked(BackupForm::kDestination);
    e.Input<QRadioButton>("rbFtpDest")->click();
    // The proxy button stays hidden until a connection with a saved proxy is in use.
    QVERIFY(!e.Button("btnProxySettings")->isVisibleTo(e.editor.get()));
    auto* toggle = e.Button("btnFtpConnections");
    QCOMPARE(toggle->text(), QString("FTP Connections >>"));
    toggle->click();
    QCOMPARE(toggle->text(), QString("<< FTP Connections"));
    auto* side = e.editor->findChild<FtpConnectionsWindow*>();
    QVERIFY(side && side->isVisible());
    auto* list = side->findChild<QListWidget*>("lvConnections");
    QCOMPARE(list->count(), 2);
    // Selecting the second row copies that connection, proxy included, into the task's server and
    // fills the fields.
    list->setCurrentRow(1);
    const TConnection& taken = *e.task.FDestination.Folder.Endpoint.Ftp;
    QCOMPARE(taken.Host, std::string("ftp.office"));
    QVERIFY(taken.PsvMode && taken.SavProx);
    QCOMPARE(taken.ProxyHost, std::string("proxy.office"));
    QCOMPARE(e.Input<QLineEdit>("edtFTPHost")->text(), QString("ftp.office"));
    QVERIFY(e.Button("btnProxySettings")->isVisibleTo(e.editor.get()));
    side->findChild<QPushButton*>("btnEditConnection")->click();
    QCOMPARE(edited, 1);
    // The proxy dialog edits the task's own proxy.
    QString shownHost;
    // SetNextHandler drives the next modal dialog in place of its loop, and returning true is
    // taken as accepting it.
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        shownHost = dialog.findChild<QLineEdit*>("edtHost")->text();
        dialog.findChild<QLineEdit*>("edtHost")->setText("other.proxy");
        return true;
    });
    e.Button("btnProxySettings")->click();
    QCOMPARE(shownHost, QString("proxy.office"));
    // Only the edited host changes; the proxy method from the saved connection stays.
    QCOMPARE(taken.ProxyHost, std::string("other.proxy"));
    QCOMPARE(taken.ProxyMeth, std::string("fpcmSite"));
    // Leaving the server's page closes the window beside it.
    Q_EMIT e.Input<QTabBar>("pages")->tabBarClicked(BackupForm::kOptions);
    // The window may be destroyed or only hidden, and either one passes.
    QVERIFY(!e.editor->findChild<FtpConnectionsWindow*>() ||
            !e.editor->findChild<FtpConnectionsWindow*>()->isVisible());
    QCOMPARE(toggle->text(), QString("FTP Connections >>"));
}

void BackupEditorTest::AnotherTasksSetIsRefused() {
    const std::string tasks = MakeTempFolder("others") + "/";
    KBT other(tasks, "Photos");
    other.FGeneral.Type = 0;
    other.FGeneral.ArchiveFolderName = "Shared";
    // other is passed by address, so the folder given to it after the editor is built is what the
    // save check sees; both tasks then share a folder and a set name.
    Editing e({.Existing = true, .OtherNames = {"Photos"}, .OtherTasks = {&other}});
    other.FDestination.Folder.SetPath(e.task.FDestination.Folder.FullName());
    e.Type("edtArchiveFolderName", "Shared");
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    e.Button("btnSave")->click();
    QVERIFY2(MessageBox::LastText().contains("is the task \"Photos\"'s"),
             qPrintable(MessageBox::LastText()));
    QVERIFY(e.editor->result() != QDialog::Accepted);
    // After the refusal the focus goes to the set name field, the one to change.
    QCOMPARE(e.editor->focusWidget(),
             static_cast<QWidget*>(e.Input<QLineEdit>("edtArchiveFolderName")));
    e.Type("edtArchiveFolderName", "Docs");
    e.Button("btnSave")->click();
    QCOMPARE(e.editor->result(), int(QDialog::Accepted));
}

void BackupEditorTest::TheServersFoldersArePickedThroughTheConnection() {
    const std::string served = MakeTempFolder("served");
    for (const char* folder : {"/photos/2025", "/photos/2026", "/docs"})
        std::filesystem::create_directories(served + folder);
    FtpServer server(served);
    Editing e({.Existing = true});
    e.Input<QRadioButton>("rbFtpDest")->click();
    // The login comes from the server under test; its port, user and password are typed into the
    // page.
    const TConnection login = *server.Connection("");
    e.Type("edtFTPHost", "127.0.0.1");
    e.Type("edtFTPPort", QString::number(login.Port));
    e.Type("edtFtpUsername", QString::fromStdString(login.UserName));
    e.Type("edtFTPPassword", QString::fromStdString(login.Pass));
    QStringList seen;
    // Runs inside the folder dialog: waits for the root listing, notes that OK is disabled until a
    // folder is chosen, then expands photos and waits for its children to load.
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        auto& picker = static_cast<FtpFolderDialog&>(dialog);
        QTreeWidget& tree = picker.Tree();
        if (!WaitFor([&] { return tree.topLevelItemCount() == 2; }))
            return false;
        // Top-level folders come sorted by name, docs before photos.
        seen << tree.topLevelItem(0)->text(0) << tree.topLevelItem(1)->text(0);
        seen << (dialog.findChild<QPushButton*>("btnOk")->isEnabled() ? "ok" : "no folder yet");
        QTreeWidgetItem* photos = tree.topLevelItem(1);
        photos->setExpanded(true);
        if (!WaitFor([&] { return photos->childCount() == 2; }))
            return false;
        // child(1) is 2026; the picked folder is given relative to the login's root, without a
        // leading slash.
        tree.setCurrentItem(photos->child(1));
        seen << picker.Folder();
        return true;
    });
    e.Button("btnBrowseFtpFolder")->click();
    QCOMPARE(seen, (QStringList{"docs", "photos", "no folder yet", "photos/2026"}));
    // Accepting stores the picked folder as the server's initial directory and shows it in the
    // field.
    QCOMPARE(e.task.FDestination.Folder.Endpoint.Ftp->InitDir, std::string("photos/2026"));
    QCOMPARE(e.Input<QLineEdit>("edtFTPInitialDir")->text(), QString("photos/2026"));
    // A login the server refuses says so.
    e.Type("edtFTPPassword", "wrong");
    QString status;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        auto& picker = static_cast<FtpFolderDialog&>(dialog);
        WaitFor([&] { return picker.Status().startsWith("Status: Cannot connect to FTP"); });
        status = picker.Status();
        // Returning false closes the picker without a choice once its status shows the refused
        // login.
        return false;
    });
    e.Button("btnBrowseFtpFolder")->click();
    QVERIFY2(status.startsWith("Status: Cannot connect to FTP"), qPrintable(status));
}

KELVO_UI_TEST_MAIN(BackupEditorTest)
#include "BackupEditorTest.moc"
