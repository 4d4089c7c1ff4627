// The synchronization editor, driven by its inputs' names: what the user
// does goes into the task, the pages are checked as they are left, and
// "Ok" refuses another task's name.
#include "UiTest.h"

#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "forms/SyncTaskEditor.h"
#include "log/MessageTable.h"
#include "sync/SyncEditor.h"
#include "task/KBT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

// Each test function builds its own Editing, so no task, folder or editor passes from one test to
// the next.
class SyncEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ANewTaskGoesPageByPageWithTheListsDefaults();
    void MirroringAloneShowsTheCollisionRule();
    void TheSecondFolderFollowsItsKindAndWhatIsThere();
    void TheDaysFieldIsCheckedWhenLeft();
    void AnotherTasksNameIsRefusedButItsOwnIsKept();
    void FolderChangesAndTheSwitchAreSaved();
    void EventsShowTheirListsAndPrograms();
    void OkChecksEveryPageAndTheWholeTask();
};

namespace {

// Holds one task in fresh temporary folders and the editor opened over it; members are built in
// declaration order, so tasks exists before task is made from it.
struct Editing {
    std::string tasks = MakeTempFolder("tasks") + "/";
    std::string backupFolder = MakeTempFolder("Backup");
    KBT task{tasks, "Mirror"};
    std::unique_ptr<SyncTaskEditor> editor;
    Editing() {
        task.FGeneral.Type = 1;
        // The sync type and collision start blank so the tests can see what the editor fills in by
        // itself; the wizard test expects "first" and "version" after Finish.
        task.FGeneral.SyncType = "";
        task.FGeneral.SyncCollision = "";
        task.FDestination.Folder.SetPath(backupFolder);
        // The task gets a first folder that exists, so only the test that clears the source
        // folders meets a missing one.
        SyncEditor::SetFirstFolder(task, MakeTempFolder("first"));
    }
    // Any BackupFolder passed in is replaced by this test's own, which the editor shows when the
    // destination goes back to a local folder; calling Open again replaces the editor.
    void Open(SyncEditorSetup setup = {}) {
        setup.Folders.BackupFolder = backupFolder;
        editor = std::make_unique<SyncTaskEditor>(task, std::move(setup));
        editor->show();
    }
    template <typename Widget> Widget* Input(const char* name) {
        auto* widget = editor->findChild<Widget*>(name);
        // A missing input stops the whole run with qFatal, so a renamed widget is reported at this
        // step, with its name.
        if (!widget)
            qFatal("no input %s", name);
        return widget;
    }
    QPushButton* Button(const char* name) { return Input<QPushButton>(name); }
    void Type(const char* name, const QString& text) {
        auto* field = Input<QLineEdit>(name);
        field->setText(text);
        // setText alone does not emit textEdited, which Qt raises only for user edits, so the
        // signal is emitted by hand to reach the editor as typing would.
        Q_EMIT field->textEdited(text);
    }
    void Choose(const char* name, int entry) {
        auto* list = Input<QComboBox>(name);
        list->setCurrentIndex(entry);
        // setCurrentIndex does not emit activated, which fires only on a user's choice, so it is
        // emitted by hand after the index is set.
        Q_EMIT list->activated(entry);
    }
    // Emits the tab bar's click instead of switching the page directly, so the editor's check of
    // the page being left runs and can keep the current page.
    void Turn(int page) { Q_EMIT Input<QTabBar>("pages")->tabBarClicked(page); }
};

} // namespace

void SyncEditorTest::ANewTaskGoesPageByPageWithTheListsDefaults() {
    Editing e;
    e.Open({.Wizard = true});
    QCOMPARE(e.editor->windowTitle(), QString("Synchronize Properties"));
    // In the wizard there is no Ok button and Back starts disabled; an empty name is refused with
    // a message and the General page stays.
    QVERIFY(!e.editor->findChild<QPushButton*>("btnOk"));
    QVERIFY(!e.Button("btnBack")->isEnabled());
    e.Type("edtName", "");
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    e.Button("btnNext")->click();
    QCOMPARE(MessageBox::LastText(), QString::fromStdString(Msg("_EnterTaskName")));
    QCOMPARE(e.editor->CurrentPage(), int(SyncEditor::kGeneral));
    e.Type("edtName", "Photos");
    // Typing the name alone leaves ArchiveFolderName empty in the task.
    QCOMPARE(e.task.FGeneral.ArchiveFolderName, std::string());
    e.Button("btnNext")->click();
    QCOMPARE(e.editor->CurrentPage(), int(SyncEditor::kFolders));
    // A LAN folder must be chosen, not left at its placeholder.
    e.Choose("cbDestination", 1);
    QCOMPARE(e.Input<QLineEdit>("edtLanFolder")->text(), QString("My Network Places"));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    e.Button("btnNext")->click();
    QCOMPARE(MessageBox::LastText(), QString("Please choose a LAN Folder"));
    QCOMPARE(e.editor->CurrentPage(), int(SyncEditor::kFolders));
    // After the refusal the focus is put on the LAN folder field, where the user has to make the
    // choice.
    QCOMPARE(e.editor->focusWidget(), static_cast<QWidget*>(e.Input<QLineEdit>("edtLanFolder")));
    e.Choose("cbDestination", 0);
    // Clicks Next kScheduler minus kFolders times, which lands on the Scheduler page, where the
    // button reads Finish.
    for (int page = SyncEditor::kFolders; page < SyncEditor::kScheduler; ++page)
        e.Button("btnNext")->click();
    QCOMPARE(e.Button("btnNext")->text(), QString("Finish"));
    e.Button("btnNext")->click();
    QCOMPARE(e.editor->result(), int(QDialog::Accepted));
    // Finishing fills the blank sync type and collision with values instead of keeping them blank,
    // and no week or work days are set.
    QCOMPARE(e.task.FGeneral.SyncType, std::string("first"));
    QCOMPARE(e.task.FGeneral.SyncCollision, std::string("version"));
    QCOMPARE(e.task.FGeneral.SWeeks_days, int64_t(0));
    QCOMPARE(e.task.FGeneral.SWork_days, int64_t(0));
}

// The collision list is shown only while the sync type is mirror; a rule chosen then stays in the
// task after the type changes away, as "skip" shows.
void SyncEditorTest::MirroringAloneShowsTheCollisionRule() {
    Editing e;
    e.Open();
    e.Turn(SyncEditor::kOptions);
    auto* collision = e.Input<QComboBox>("cbSyncCollision");
    QVERIFY(!collision->isVisibleTo(e.editor.get()));
    e.Choose("cbSyncType", 2);
    QCOMPARE(e.task.FGeneral.SyncType, std::string("mirror"));
    QVERIFY(collision->isVisibleTo(e.editor.get()));
    e.Choose("cbSyncCollision", 0);
    e.Choose("cbSyncType", 1);
    QCOMPARE(e.task.FGeneral.SyncType, std::string("second"));
    QVERIFY(!collision->isVisibleTo(e.editor.get()));
    QCOMPARE(e.task.FGeneral.SyncCollision, std::string("skip"));
}

void SyncEditorTest::TheSecondFolderFollowsItsKindAndWhatIsThere() {
    Editing e;
    e.Open();
    // The destination is driven through each kind in turn: local by browse and by typing, LAN with
    // and without a login, back to local, then FTP.
    e.Turn(SyncEditor::kFolders);
    // The first folder, through its browse.
    const std::string first = MakeTempFolder("first");
    // The browse takes its answer from the name queued here instead of a real dialog, and the
    // result goes both into the field and into the task's first folder.
    FileDialog::SetNextFileName(QString::fromStdString(first));
    e.Button("btnFirstFolder")->click();
    QCOMPARE(e.Input<QLineEdit>("edtFirstFolder")->text(), QString::fromStdString(first));
    QCOMPARE(SyncEditor::FirstFolder(e.task), first);
    // Typed folders count once they are there.
    const std::string other = MakeTempFolder("other");
    // A typed path that does not exist is not taken, so the destination stays the backup folder;
    // the existing folder typed with a trailing slash is stored without it.
    e.Type("edtLocalFolder", QString::fromStdString(other + "/missing"));
    QCOMPARE(e.task.FDestination.Folder.FullName(), e.backupFolder);
    e.Type("edtLocalFolder", QString::fromStdString(other + "/"));
    QCOMPARE(e.task.FDestination.Folder.FullName(), other);
    // A LAN share with a login, then without.
    e.Choose("cbDestination", 1);
    QCOMPARE(e.task.FDestination.rb, int64_t(kLanFolder));
    auto* login = e.Input<QCheckBox>("chkLanPass");
    // The user and password fields stay hidden until the login box is checked.
    QVERIFY(!e.Input<QLineEdit>("edtLanUser")->isVisibleTo(e.editor.get()));
    login->click();
    e.Input<QLineEdit>("edtLanUser")->setText("ann");
    // LAN credentials are stored on editingFinished, not on each key, so that signal is emitted
    // after each setText.
    Q_EMIT e.Input<QLineEdit>("edtLanUser")->editingFinished();
    e.Input<QLineEdit>("edtLanPass")->setText("secret");
    Q_EMIT e.Input<QLineEdit>("edtLanPass")->editingFinished();
    const EndpointSettings& endpoint = e.task.FDestination.Folder.Endpoint;
    QCOMPARE(endpoint.Kind, int64_t(kLanFolder));
    QCOMPARE(endpoint.Password, std::string("secret"));
    // Unchecking the login clears both credentials and sets the endpoint kind to kLocalFolder,
    // while rb was set to kLanFolder above.
    login->click();
    QVERIFY(endpoint.UserName.empty() && endpoint.Password.empty());
    QCOMPARE(endpoint.Kind, int64_t(kLocalFolder));
    // Back to a local folder: the default backup folder.
    e.Choose("cbDestination", 0);
    QCOMPARE(e.Input<QLineEdit>("edtLocalFolder")->text(), QString::fromStdString(e.backupFolder));
    // An FTP server's host is checked when the page is left.
    e.Choose("cbDestination", 2);
    QVERIFY(e.task.FDestination.Folder.Endpoint.Ftp);
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    // Leaving Folders with the FTP host still empty shows the message and keeps the page; once a
    // host is typed, the same turn reaches Options.
    e.Turn(SyncEditor::kOptions);
    QCOMPARE(MessageBox::LastText(), QString("Please re-enter Host"));
    QCOMPARE(e.editor->CurrentPage(), int(SyncEditor::kFolders));
    e.Type("edtFTPHost", "nas.local");
    e.Turn(SyncEditor::kOptions);
    QCOMPARE(e.editor->CurrentPage(), int(SyncEditor::kOptions));
}

void SyncEditorTest::TheDaysFieldIsCheckedWhenLeft() {
    // Each case opens a fresh editor, picks the days schedule and leaves the Scheduler page: 0 and
    // 99 pass, while 100, a letter and an empty field are refused with a message and keep the
    // page.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0", true}, {"99", true}, {"100", false}, {"1a", false}, {"", false}};
    for (const auto& c : cases) {
        Editing e;
        // The stored work days start at a value that no case types, so each outcome comes from the
        // text in the field.
        e.task.FGeneral.SWork_days = 12345;
        e.Open();
        e.Turn(SyncEditor::kScheduler);
        e.Input<QRadioButton>("rbSDays")->click();
        e.Input<QLineEdit>("edtDays")->setText(c.text);
        // Forget clears the last message so an accepted case can be told by empty text; the queued
        // Ok answers a refusal message.
        MessageBox::Forget();
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        e.Turn(SyncEditor::kGeneral);
        QCOMPARE(e.editor->CurrentPage() == SyncEditor::kGeneral, c.accepted);
        QCOMPARE(MessageBox::LastText().isEmpty(), c.accepted);
    }
}

// The edited task's own name is in the list yet passes; another task's name is refused on Ok from
// the Options page, which sends the user back to General.
void SyncEditorTest::AnotherTasksNameIsRefusedButItsOwnIsKept() {
    Editing e;
    e.Open({.TaskNames = {"Mirror", "Docs"}, .EditedName = "Mirror"});
    e.Turn(SyncEditor::kOptions);
    e.Button("btnOk")->click();
    QCOMPARE(e.editor->result(), int(QDialog::Accepted));

    Editing clash;
    clash.Open({.TaskNames = {"Mirror", "Docs"}, .EditedName = "Mirror"});
    clash.Type("edtName", "Docs");
    clash.Turn(SyncEditor::kOptions);
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    clash.Button("btnOk")->click();
    QCOMPARE(MessageBox::LastText(), QString("You cann't have two tasks with the same name!"));
    QCOMPARE(clash.editor->CurrentPage(), int(SyncEditor::kGeneral));
    QVERIFY(clash.editor->result() != QDialog::Accepted);
    // A name that makes no file name is refused on its page.
    clash.Type("edtName", "a/b");
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    clash.Button("btnOk")->click();
    QVERIFY(clash.editor->result() != QDialog::Accepted);
}

void SyncEditorTest::FolderChangesAndTheSwitchAreSaved() {
    Editing e;
    // The weeks schedule starts chosen, so Set Days is enabled until another trigger is picked.
    e.task.FGeneral.SWeeks = true;
    e.Open();
    e.Turn(SyncEditor::kScheduler);
    QVERIFY(e.Button("btnSetDays")->isEnabled());
    e.Input<QRadioButton>("rbSFolderChange")->click();
    QVERIFY(!e.Button("btnSetDays")->isEnabled());
    // chkSDisable is checked while the scheduler is enabled; unchecking it clears EnabledScheduler
    // at once and disables the trigger choices, and checking it again sets it back before Ok.
    auto* enabled = e.Input<QCheckBox>("chkSDisable");
    QVERIFY(enabled->isChecked());
    enabled->click();
    QVERIFY(!e.task.FGeneral.EnabledScheduler);
    QVERIFY(!e.Input<QRadioButton>("rbSWeeks")->isEnabled());
    enabled->click();
    e.Button("btnOk")->click();
    const TmGeneral& g = e.task.FGeneral;
    // Choosing folder change cleared the weeks trigger that was set, and the other triggers stay
    // off.
    QVERIFY(g.SFolderChange && g.EnabledScheduler);
    QVERIFY(!g.SWeeks && !g.SDays && !g.SWindowsStartup && !g.SWindowsShutDown);
}

// The event lists map stored words to entries: "Popup" shows as entry 2, and choosing entry 1
// stores "Tray".
void SyncEditorTest::EventsShowTheirListsAndPrograms() {
    Editing e;
    e.task.FGeneral.OnWarningShow = "Popup";
    e.Open();
    e.Turn(SyncEditor::kEvents);
    QCOMPARE(e.Input<QComboBox>("cbWarningShow")->currentIndex(), 2);
    e.Choose("cbErrorShow", 1);
    QCOMPARE(e.task.FGeneral.OnErrorShow, std::string("Tray"));
    e.Input<QCheckBox>("cbSummaryEmail")->click();
    QVERIFY(e.task.FGeneral.OnSummaryEmail);
    auto* before = e.Input<QGroupBox>("gbStartRun");
    QVERIFY(!before->isChecked());
    // Checking the run-before box opens a browse, answered by the queued name, which goes into
    // both the task and the field; unchecking clears the path.
    FileDialog::SetNextFileName("/usr/bin/true");
    Q_EMIT before->clicked(true);
    QCOMPARE(e.task.FGeneral.StartRunPath, std::string("/usr/bin/true"));
    QCOMPARE(e.Input<QLineEdit>("edtStartRun")->text(), QString("/usr/bin/true"));
    before->setChecked(false);
    Q_EMIT before->clicked(false);
    QVERIFY(e.task.FGeneral.StartRunPath.empty());
    // Checked, then the browse cancelled: no program, and the box shows it.
    FileDialog::SetNextFileName("");
    before->setChecked(true);
    Q_EMIT before->clicked(true);
    QVERIFY(!before->isChecked());
}

void SyncEditorTest::OkChecksEveryPageAndTheWholeTask() {
    // Ok on another page: the missing first folder is found all the same.
    Editing e;
    // With the source folders cleared, Ok pressed from Options still finds the missing first
    // folder, turns to Folders and focuses its browse button.
    e.task.FSource.Folders.clear();
    e.Open();
    e.Turn(SyncEditor::kOptions);
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    e.Button("btnOk")->click();
    QVERIFY(e.editor->result() != QDialog::Accepted);
    QVERIFY2(MessageBox::LastText().contains("first folder"), qPrintable(MessageBox::LastText()));
    QCOMPARE(e.editor->CurrentPage(), int(SyncEditor::kFolders));
    QCOMPARE(e.editor->focusWidget(), static_cast<QWidget*>(e.Button("btnFirstFolder")));
    // A server folder that would carry a second command is refused at its field.
    Editing ftp;
    ftp.Open();
    ftp.Turn(SyncEditor::kFolders);
    ftp.Choose("cbDestination", 2);
    // A valid host is typed first so the empty-host check on leaving Folders lets the turn
    // through, and the refusal comes from the initial directory alone.
    ftp.Type("edtFTPHost", "127.0.0.1");
    ftp.Type("edtFTPInitialDir", "up\r\nDELE a.txt");
    ftp.Turn(SyncEditor::kOptions);
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    ftp.Button("btnOk")->click();
    QVERIFY(ftp.editor->result() != QDialog::Accepted);
    QVERIFY2(MessageBox::LastText().contains("line break"), qPrintable(MessageBox::LastText()));
    QCOMPARE(ftp.editor->focusWidget(),
             static_cast<QWidget*>(ftp.Input<QLineEdit>("edtFTPInitialDir")));
}

KELVO_UI_TEST_MAIN(SyncEditorTest)
#include "SyncEditorTest.moc"
