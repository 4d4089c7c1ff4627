// The small dialogs and the bridge that carries a run's questions to them.
#include "UiTest.h"

#include "bridge/GuiRunHost.h"
#include "desktop/Browser.h"
#include "dialogs/AskPasswordDialog.h"
#include "dialogs/BrowseForDirDialog.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PasswordPrompt.h"
#include "log/MessageTable.h"
#include "windows/LogWindow.h"
#include "windows/MainWindow.h"
#include "windows/ReportWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <future>
#include <thread>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

// Finds the first push button whose text matches exactly, & included, or nullptr when there is
// none.
QPushButton* Button(QWidget& dialog, const QString& caption) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TheStartPasswordTakesOnlyTheExactPassword();
    void TheHintLinkShowsOnlyWithAHint();
    void TheRunPasswordPromptWantsTextUnlessEnterIsPressed();
    void TheFolderPickerGivesTheFolderAndTheOriginalPathChoice();
    void AWorkersQuestionWaitsForTheWindowThread();
    void F1OpensTheWindowsHelpPage();
};

void DialogsTest::TheStartPasswordTakesOnlyTheExactPassword() {
    // The first argument is the password to match and the second the hint; an empty hint means
    // none.
    AskPasswordDialog dialog("Secret", "");
    auto* field = dialog.findChild<QLineEdit*>("password");
    QPushButton* ok = Button(dialog, "Ok");
    QCOMPARE(dialog.windowTitle(), QString("Password Required"));
    // Ok stays disabled while the field is empty.
    QVERIFY(!ok->isEnabled());
    field->setText("secret"); // letter case counts
    // Any text enables Ok; whether it matches is decided only on the click.
    QVERIFY(ok->isEnabled());
    dialog.show();
    ok->click();
    // A wrong password keeps the dialog open, and its result stays 0, since it was never closed.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    field->setText("Secret");
    ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    AskPasswordDialog refused("Secret", "");
    refused.show();
    Button(refused, "Cancel")->click();
    QCOMPARE(refused.result(), int(QDialog::Rejected));
}

void DialogsTest::TheHintLinkShowsOnlyWithAHint() {
    AskPasswordDialog without("Secret", "");
    without.show();
    // Visibility is only meaningful once shown; with an empty hint the link label stays hidden.
    QVERIFY(!without.findChild<QLabel*>("forgot")->isVisible());
    AskPasswordDialog with("Secret", "the dog's name");
    with.show();
    auto* link = with.findChild<QLabel*>("forgot");
    QVERIFY(link->isVisible());
    // The next message box takes this answer instead of waiting for a user, and its title and text
    // are kept for LastTitle and LastText.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    // Emits the signal a click on the link would send.
    Q_EMIT link->linkActivated("hint");
    QCOMPARE(MessageBox::LastTitle(), QString("Password Hint"));
    // The table message, then CRLF, then the hint in quotes padded by one space on each side.
    QCOMPARE(MessageBox::LastText(),
             QString::fromStdString(Msg("_PwdHintMsg")) + "\r\n\" the dog's name \"");
}

void DialogsTest::TheRunPasswordPromptWantsTextUnlessEnterIsPressed() {
    PasswordPrompt prompt("ZIP Security");
    prompt.show();
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    // Ok with an empty field shows a warning and leaves the prompt open.
    Button(prompt, "Ok")->click();
    QCOMPARE(MessageBox::LastText(), QString("Please type a valid password!"));
    QVERIFY(prompt.isVisible());
    // Focus goes back to the field after the warning.
    QCOMPARE(prompt.focusWidget(), static_cast<QWidget*>(prompt.findChild<QLineEdit*>("password")));
    QVERIFY2(prompt.width() >= 320, "its title is read whole");
    // Enter closes it whatever the field holds: an empty password.
    auto* field = prompt.findChild<QLineEdit*>("password");
    // Return accepts even with an empty field, unlike the Ok button.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(prompt.result(), int(QDialog::Accepted));
    QCOMPARE(prompt.Password(), QString());
    PasswordPrompt typed("FTP Password");
    typed.show();
    typed.findChild<QLineEdit*>("password")->setText("pw");
    // With text in the field, Ok accepts and Password gives that text back.
    Button(typed, "Ok")->click();
    QCOMPARE(typed.result(), int(QDialog::Accepted));
    QCOMPARE(typed.Password(), QString("pw"));
}

void DialogsTest::TheFolderPickerGivesTheFolderAndTheOriginalPathChoice() {
    const QString folder = QString::fromStdString(MakeTempFolder("target"));
    BrowseForDirDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Select destination folder"));
    auto* include = dialog.findChild<QCheckBox*>();
    QCOMPARE(include->text(), QString("Include original path"));
    // Including the original path is the default.
    QVERIFY(include->isChecked());
    dialog.SelectFolder(folder);
    include->setChecked(false);
    // exec blocks; a zero-delay timer queues the click so it runs inside exec's own event loop,
    // and exec returns Accepted.
    QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>("btnOk")->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.Folder(), folder);
    QVERIFY(!dialog.IncludeOriginalPath());

    // The folder shown is the one selected, in view, once its levels are read.
    BrowseForDirDialog shown;
    // Shown first so the tree view is laid out; QFileSystemModel reads folders in the background,
    // hence the wait below.
    shown.show();
    shown.SelectFolder(folder);
    auto* tree = shown.findChild<QTreeView*>("folders");
    // The current index must be the folder, be selected, and lie at least partly inside the
    // visible viewport, that is, scrolled into view.
    QVERIFY(WaitFor([&] {
        return tree->currentIndex().data(QFileSystemModel::FilePathRole).toString() == folder &&
               tree->selectionModel()->isSelected(tree->currentIndex()) &&
               tree->visualRect(tree->currentIndex()).intersects(tree->viewport()->rect());
    }));
    // A new folder is made inside and chosen; a typed path is the answer,
    // one that is not there is refused.
    QVERIFY(shown.MakeFolder("made"));
    // MakeFolder creates the folder inside the selected one and puts its path in the field.
    QVERIFY(QFileInfo(folder + "/made").isDir());
    QCOMPARE(shown.Field().text(), folder + "/made");
    shown.Field().setText(folder + "/missing");
    // A path that does not exist brings up a message box, answered Ok here, and the dialog is not
    // accepted.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    shown.findChild<QPushButton*>("btnOk")->click();
    QVERIFY(shown.result() != QDialog::Accepted);
    // A trailing slash is dropped from the answer Folder gives.
    shown.Field().setText(folder + "/made/");
    shown.findChild<QPushButton*>("btnOk")->click();
    QCOMPARE(shown.Folder(), folder + "/made");
}

void DialogsTest::AWorkersQuestionWaitsForTheWindowThread() {
    auto program = StartProgram();
    TBackup* entry = AddTask(*program, {.destination = MakeTempFolder()});
    GuiRunHost host(program->Main());
    // From a worker: carried over, answered there, handed back.
    PasswordPrompt::SetNextAnswer("from the window");
    // Runs AskPassword on another thread; the test polls the future with a zero timeout and never
    // blocks this thread in get(), since the question is answered on this thread.
    auto answer = std::async(
        std::launch::async, [&] { return host.AskPassword(*entry, PasswordKind::Decryption, ""); });
    QVERIFY(WaitFor([&] {
        return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    // An empty optional would show as "(none)", so a missing answer fails with a readable value.
    QCOMPARE(answer.get().value_or("(none)"), std::string("from the window"));
    // On the window thread itself it runs at once, without a deadlock.
    MessageBox::SetNextAnswer(QMessageBox::Retry);
    // Retry means try again, which AskForDisc reports as true; the message text is passed on
    // unchanged.
    QVERIFY(host.AskForDisc(*entry, "There is no disc in drive"));
    QCOMPARE(MessageBox::LastText(), QString("There is no disc in drive"));
    MessageBox::SetNextAnswer(QMessageBox::Retry);
    // The name given is built into the message "<name> is running, please close before continue!".
    QVERIFY(host.AskToClose(*entry, "Thunderbird"));
    QCOMPARE(MessageBox::LastText(),
             QString("Thunderbird is running, please close before continue!"));
    // The notice before a power-off: cancelled, or let go.
    SessionEndNotice notice = BuildSessionEndNotice(false, true);
    MessageBox::SetNextAnswer(QMessageBox::Cancel);
    // Cancel stops the power-off and Ok lets it go; both show the notice's own text.
    QVERIFY(!host.ConfirmSessionEnd(*entry, notice));
    QCOMPARE(MessageBox::LastText(), QString::fromStdString(notice.Text));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(host.ConfirmSessionEnd(*entry, notice));
    // Status from a worker reaches the status bar and the welcome line.
    std::thread([&] { host.ShowStatus(*entry, "Copying a.txt", 1); }).join();
    QVERIFY(WaitFor([&] { return program->Main().StatusText() == "Copying a.txt"; }));
    // The code passed with the status is kept as given.
    QCOMPARE(program->Main().StatusCode(), 1);
}

void DialogsTest::F1OpensTheWindowsHelpPage() {
    QList<QUrl> opened;
    // Records each address instead of opening a browser; returning true reports the opening as
    // done.
    Browser::SetOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    LogWindow log;
    ReportWindow report("Docs Summary Notification", "done");
    PasswordPrompt prompt("FTP Password");
    // Each window is paired with the help page path its F1 key must open.
    const std::pair<QWidget*, QString> windows[] = {{&log, "Using/Task_Log.html"},
                                                    {&report, "Using/Notifications.html"},
                                                    {&prompt, "Using/Passwords.html"}};
    for (const auto& [window, page] : windows) {
        window->show();
        window->activateWindow();
        // F1 goes to the active window, so each one must be active before the key press.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F1);
        QVERIFY2(!opened.isEmpty() && opened.last().toLocalFile().endsWith("/" + page),
                 qPrintable(page));
        // The page must exist among the shipped help files, not merely be named.
        QVERIFY(QFile::exists(opened.last().toLocalFile()));
        window->hide();
    }
    // The Internet shortcuts the program ships open the address they hold.
    QVERIFY(Browser::OpenUrlFile("backup.url"));
    QCOMPARE(opened.last().host(), QString("www.kelvobackup.example"));
    // A shortcut file that is not there gives false.
    QVERIFY(!Browser::OpenUrlFile("missing.url"));
    // Puts the default opener back, so later tests do not write into this test's list.
    Browser::SetOpener(nullptr);
}

KELVO_UI_TEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
