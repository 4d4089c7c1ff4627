// Pictures of the windows as a user first sees them, written into the build
// folder ("screenshots/") for a person to look at.
#include "UiTest.h"

#include "app/FtpConnections.h"
#include "app/MaskList.h"
#include "app/Options.h"
#include "dialogs/BrowseForDirDialog.h"
#include "dialogs/MessageBox.h"
#include "editors/BackupForm.h"
#include "engine/RunSnapshot.h"
#include "forms/BackupEditor.h"
#include "forms/DestinationPage.h"
#include "forms/EventsPage.h"
#include "forms/GeneralPage.h"
#include "forms/OptionsDialog.h"
#include "forms/OptionsPage.h"
#include "forms/SchedulerPage.h"
#include "forms/SyncTaskEditor.h"
#include "pickers/ApplicationsDialog.h"
#include "pickers/CheckedFilesModel.h"
#include "pickers/DaySelectDialog.h"
#include "pickers/FilesFoldersDialog.h"
#include "pickers/FtpConnectionsWindow.h"
#include "pickers/FtpSettingsDialog.h"
#include "pickers/MaskDialog.h"
#include "pickers/MaskInputDialog.h"
#include "pickers/ProxySettingsDialog.h"
#include "pickers/RegistryKeysDialog.h"
#include "platform/AutostartEntry.h"
#include "platform/posix/FileRegistryStore.h"
#include "restore/TaskContents.h"
#include "restoring/DecryptDialog.h"
#include "restoring/IdentitiesDialog.h"
#include "restoring/RestoreDialog.h"
#include "support/FtpServer.h"
#include "task/KBT.h"
#include "windows/AboutWindow.h"
#include "windows/AnnouncementsWindow.h"
#include "windows/LogWindow.h"
#include "windows/MainWindow.h"
#include "windows/ReportWindow.h"
#include "windows/WelcomeWindow.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
#include <filesystem>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

// Saves the window's picture; a blank or nearly blank picture fails.
void Shoot(QWidget& window, const QString& name) {
    // Showing the window and then processing events lets it lay itself out and paint before it is
    // grabbed, so the picture has the window's real size and content.
    window.show();
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    QSet<QRgb> colours;
    // Only every third pixel in each direction is read, so an 1100 by 680 window gives 367 × 227 =
    // 83,309 samples. The set keeps each colour once, so a flat or nearly flat picture stays at a
    // handful of entries.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    // More than 20 distinct colours is the bar for "not blank". Below it the test fails with the
    // picture's name and nothing is written.
    QVERIFY2(colours.size() > 20, qPrintable(name + " looks blank"));
    // KELVO_SHOTS names the output folder. mkpath creates it and any missing parents, and does
    // nothing when it already exists.
    QDir().mkpath(KELVO_SHOTS);
    const QString file = QString(KELVO_SHOTS) + "/" + name + ".png";
    // A failed save fails the test instead of leaving a missing picture unnoticed.
    QVERIFY(image.save(file));
    qInfo("wrote %s", qPrintable(file));
}

} // namespace

// A single slot drives the whole run. The private helpers each take a group of windows and reuse
// the program, the tasks and the folders that the slot made.
class ScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds one program with three tasks and real files, runs one backup, photographs the main
    // windows, then hands over to the helpers in a fixed order.
    void TheWindowsAsAUserSeesThem();

private:
    void ShootEditorPages(KBT& task);
    void ShootSyncEditor(KBT& task);
    void ShootOptionsAndMasks(const std::string& folder);
    void ShootPickers(const std::string& source);
    void ShootRestore(DesktopProgram& program, TBackup& docs, const std::string& source);
};

void ScreenshotsTest::TheWindowsAsAUserSeesThem() {
    auto program = StartProgram();
    MainWindow& window = program->Main();
    // A project folder with sub-folders, backed up once, then changed.
    const std::string source = MakeTempFolder("Projects");
    // The sub-folders give the main window's tree levels to show. Photos and Letters also serve as
    // the sources of the other two tasks.
    for (const char* folder : {"/Reports", "/Photos", "/Letters"})
        std::filesystem::create_directories(source + folder);
    WriteFile(source + "/Reports/annual.odt", std::string(48000, 'r'));
    WriteFile(source + "/Reports/budget.ods", std::string(9000, 'b'));
    WriteFile(source + "/notes.txt", "first notes");
    WriteFile(source + "/plan.md", std::string(3000, 'p'));
    // Only this task is run. Its pointer is kept because later steps select it, wait on it, open
    // its editor and restore from it.
    TBackup* docs = AddTask(
        *program,
        {.name = "Documents", .folders = {source}, .destination = MakeTempFolder("Backups")});
    AddTask(*program, {.name = "Photos to NAS",
                       .folders = {source + "/Photos"},
                       .destination = MakeTempFolder(),
                       .rb = 2});
    AddTask(*program, {.name = "Mirror to USB",
                       .folders = {source + "/Letters"},
                       .destination = MakeTempFolder(),
                       .type = 1,
                       .rb = 0});
    // Selecting the task before starting it makes the main window show the task that is about to
    // run.
    window.Select(docs);
    window.StartTask(*docs);
    // The file changes below must come after the run has ended, so that they show as differences
    // from what was backed up.
    QVERIFY(WaitFor([&] { return !docs->Busy(); }));
    // One file changed and one file added after the run give the contents view entries that differ
    // from the backed-up state.
    WriteFile(source + "/notes.txt", "notes, changed since");
    WriteFile(source + "/todo.txt", "new since the backup");
    QVERIFY(WaitFor([&] { return window.Contents().rowCount() == 4; }));
    window.LoadContents();
    // A fixed size makes every run produce pictures of the same dimensions.
    window.resize(1100, 680);
    window.show();
    // Opens the Reports level in the local tree so the picture shows an expanded folder. If the
    // path cannot be revealed, the test fails here.
    QVERIFY(window.RevealLocal(source + "/Reports"));
    QCoreApplication::processEvents();
    Shoot(window, "main-window");
    Shoot(program->Welcome(), "welcome-window");
    program->Log().resize(640, 360);
    Shoot(program->Log(), "log-window");
    // The report is built directly from a title and a text, so no failing run is needed to show
    // the window.
    ReportWindow report("Documents Warning Notification",
                        "\nWARNING: Cannot read /home/ann/Projects/locked.txt: Permission denied"
                        "\nDocuments: backup finished with 1 warning.");
    Shoot(report, "report-window");
    AboutWindow about;
    Shoot(about, "about-window");
    ShootEditorPages(docs->Task());
    // Every registered task whose FGeneral.Type is 1 gets the five sync editor pictures. The file
    // names do not include the task, so with several such tasks only the last one's pictures
    // remain.
    for (const auto& entry : program->Registry().Items())
        if (entry->Task().FGeneral.Type == 1)
            ShootSyncEditor(entry->Task());
    // The trailing slash is needed because the helper joins file names onto the folder by plain
    // concatenation.
    ShootOptionsAndMasks(MakeTempFolder("program") + "/");
    // The restore step adds tasks through the command line and writes more files under the source.
    // The pickers run after it and read the same source folder.
    ShootRestore(*program, *docs, source);
    ShootPickers(source);
}

// The task editor's pages as they show the first task.
void ScreenshotsTest::ShootEditorPages(KBT& task) {
    // Each page is built on its own, outside an editor, so it can be photographed at its own size.
    GeneralPage general(task, nullptr);
    OptionsPage options(task, nullptr);
    EventsPage events(task, nullptr);
    for (EditorPage* page : std::initializer_list<EditorPage*>{&general, &options, &events}) {
        // Load fills the page from the task first, so the size hint accounts for the filled-in
        // content, widened to at least 560 by 200.
        page->Load();
        page->resize(page->sizeHint().expandedTo(QSize(560, 200)));
        Shoot(*page, "backup-editor-" + page->Id());
    }
    BackupEditor editor(task, {.Existing = true});
    editor.resize(editor.sizeHint());
    Shoot(editor, "backup-editor");
    // Emitting the tab bar's click signal switches pages as a user's click would. The Source
    // page's data size reads "0 KB" until its count arrives, and the wait keeps that uncounted
    // value out of the picture.
    Q_EMIT editor.findChild<QTabBar*>("pages")->tabBarClicked(BackupForm::kSource);
    QVERIFY(
        WaitFor([&] { return editor.findChild<QLabel*>("summaryDataSize")->text() != "0 KB"; }));
    Shoot(editor, "backup-editor-source");
    // The destination page with each of its panels.
    const struct {
        int rb;
        const char* name;
    } kinds[] = {{kLocalFolder, "destination"},
                 {kLanFolder, "destination-lan"},
                 {kFtpServer, "destination-ftp"}};
    // The folder is read once, so that every kind is chosen with the same folder.
    const std::string folder = task.FDestination.Folder.FullName();
    for (const auto& kind : kinds) {
        // The page is built before the destination is changed. Load, called afterwards, reads the
        // changed task into it.
        DestinationPage page(task, {}, nullptr);
        BackupForm::ChooseDestination(task, kind.rb, false, folder);
        page.Load();
        page.resize(page.sizeHint().expandedTo(QSize(560, 200)));
        Shoot(page, QString("backup-editor-") + kind.name);
    }
    // Puts the task back to a local folder with its original folder, so the scheduler page and the
    // later restore see the destination the task started with.
    BackupForm::ChooseDestination(task, kLocalFolder, false, folder);
    SchedulerPage scheduler(task, false, nullptr);
    scheduler.Load();
    scheduler.resize(scheduler.sizeHint().expandedTo(QSize(560, 200)));
    Shoot(scheduler, "backup-editor-scheduler");
    DaySelectDialog days(135, nullptr);
    Shoot(days, "day-select");
}

// The synchronization editor at each of its pages.
void ScreenshotsTest::ShootSyncEditor(KBT& task) {
    SyncTaskEditor editor(task, {});
    editor.resize(editor.sizeHint().expandedTo(QSize(620, 480)));
    const char* const names[] = {"general", "folders", "options", "events", "scheduler"};
    // The five names match page indices 0 to 4 in order. QCOMPARE proves that the click really
    // turned the page, so no two pictures silently show the same page.
    for (int page = 0; page < 5; ++page) {
        Q_EMIT editor.findChild<QTabBar*>("pages")->tabBarClicked(page);
        QCOMPARE(editor.CurrentPage(), page);
        Shoot(editor, QString("sync-editor-") + names[page]);
    }
}

// The options at each page, the masks' windows and the FTP dialogs.
void ScreenshotsTest::ShootOptionsAndMasks(const std::string& folder) {
    // The options read from this folder, so the mask lists and the FTP connections file are
    // written there before the dialog opens.
    TOptions options(folder, "ann", TheAutostartEntry());
    // Two saved mask lists, each entry a mask with its description, give the masks page and the
    // side window rows to show.
    SaveMaskList(folder + "museless.txt",
                 {{"*.tmp", "Temporary files"}, {"*.bak", "Backup copies"}, {"~*", "Lock files"}});
    SaveMaskList(folder + "minclusion.txt",
                 {{"*.doc;*.docx;*.odt", "Documents"}, {"*.jpg;*.png", "Pictures"}});
    const TConnection office{.ConnName = "Office",
                             .Host = "ftp.example.org",
                             .Port = 21,
                             .UserName = "ann",
                             .InitDir = "/backups",
                             .PsvMode = true};
    // The single saved connection appears both on the options' connections page and in the
    // connections window at the end.
    FtpConnections::Save(folder + FtpConnections::kFileName, {office});
    OptionsDialog dialog(options, 0, nullptr);
    const char* const names[] = {"general", "email", "ftp-connections", "masks", "logs"};
    // Turn switches to each page in turn; the order of the names must follow the page indices.
    for (int page = 0; page < 5; ++page) {
        dialog.Turn(page);
        Shoot(dialog, QString("options-") + names[page]);
    }
    // The task is given an inclusion mask and ExcludeTemp, so the mask dialog opens with filled-in
    // fields.
    KBT task(MakeTempFolder("tasks") + "/", "Masked");
    task.FSource.InclusionMask = "*.doc;*.odt";
    task.FSource.ExcludeTemp = true;
    MaskInputDialog masks(task.FSource, folder, nullptr);
    Shoot(masks, "mask-set");
    // The click opens the side window. The check runs before the pointer is dereferenced, so a
    // missing window fails the test instead of crashing it.
    masks.findChild<QPushButton*>("btnInclusionMasks")->click();
    QVERIFY(masks.SideWindow());
    Shoot(*masks.SideWindow(), "mask-list");
    MaskDialog mask({"*.tmp", "Temporary files"}, nullptr);
    Shoot(mask, "mask-edit");
    FtpSettingsDialog ftp(office, nullptr);
    Shoot(ftp, "ftp-settings");
    ProxySettingsDialog proxy(
        TConnection{.ProxyHost = "proxy.example.org", .ProxyPort = 8080, .ProxyMeth = "fpcmSite"},
        nullptr);
    Shoot(proxy, "ftp-proxy");
    // Lists the connections from the file saved above.
    FtpConnectionsWindow saved(nullptr, folder + FtpConnections::kFileName);
    Shoot(saved, "ftp-connections");
}

void ScreenshotsTest::ShootPickers(const std::string& source) {
    // The picker opens with one folder and one file of the source already chosen.
    FilesFoldersDialog files({source + "/Reports", source + "/notes.txt"}, nullptr);
    files.resize(520, 460);
    // The model reads folder levels in the background. The wait lasts until the source folder has
    // at least one child row.
    QVERIFY(WaitFor([&] {
        return files.Model().rowCount(files.Model().IndexOf(QString::fromStdString(source))) > 0;
    }));
    QTest::qWait(500); // the levels read are sorted a moment later
    Shoot(files, "picker-files");
    const std::string hive = MakeTempFolder("registry");
    // The store keeps its two hives as files in a temporary folder, so the keys created here touch
    // nothing outside the test.
    FileRegistryStore store(hive + "/user", hive + "/system");
    for (const char* key :
         {"Software\\Kelvo\\Backup", "Software\\Editors\\Settings", "Console", "Environment"})
        store.CreateKey(RegRoot::CurrentUser, key);
    // The picker opens with one key already chosen, the parent of one of the keys just created.
    RegistryKeysDialog registry(store, {"HKEY_CURRENT_USER\\Software\\Kelvo"}, nullptr);
    Shoot(registry, "picker-registry");
    // One application has two items, one of them checked, and one disabled application has a
    // disabled item, so the picture shows checked, unchecked and greyed rows.
    PluginPickNode mailer{.Kind = PluginPickNode::Kind::Application, .Name = "Mail Client"};
    mailer.Children = {{.Name = "Messages", .Hint = "The mail folders", .Checked = true},
                       {.Name = "Address Book", .Hint = "The contacts"}};
    PluginPickNode gone{.Kind = PluginPickNode::Kind::Application, .Name = "Old Mailer"};
    gone.Disabled = true;
    gone.Children = {{.Name = "Messages", .Disabled = true}};
    ApplicationsDialog applications("Mails", {mailer, gone}, nullptr);
    Shoot(applications, "picker-applications");
}

// The restore window with its tasks, an older set chosen, a restore under
// way (served slowly, so that it is caught in the middle), the identities
// view and the decryption tool.
void ScreenshotsTest::ShootRestore(DesktopProgram& program, TBackup& docs,
                                   const std::string& source) {
    // SetCollision=stack and three runs, each after changing draft.txt, leave the Letters task
    // with several backup sets, so the set box has an older entry at index 1.
    Cli({"new", "Letters", "--source", source + "/Letters", "--dest", MakeTempFolder("Backups"),
         "SetCollision=stack"});
    for (int run = 0; run < 3; ++run) {
        WriteFile(source + "/Letters/draft.txt", "draft " + std::to_string(run));
        Cli({"run", "Letters"});
    }
    // Four photos of 1 MiB each, so one finished transfer is a quarter of the whole, which is what
    // the progress picture waits for.
    const std::string ftp = MakeTempFolder("ftp");
    for (const char* photo : {"beach", "harbour", "market", "sunset"})
        WriteFile(source + "/Photos/" + photo + ".jpg", std::string(1024 * 1024, photo[0]));
    {
        // This server lives only for this block: long enough to create the task and run its backup
        // into the ftp folder. It stops when the block ends.
        FtpServer fast(ftp);
        // The password reaches the command through a file rather than through its arguments.
        const std::string login = MakeTempFolder("login") + "/password";
        WriteFile(login, "pw\n");
        Cli({"new", "Photos online", "--source", source + "/Photos", "root.rb=3",
             "ftp.Host=127.0.0.1", "ftp.Port=" + std::to_string(fast.Port()), "ftp.UserName=u",
             "ftp.InitDir=/", "ftp.PsvMode=true", "archive=false", "--ftp-password-file", login});
        Cli({"run", "Photos online"});
    }
    // The tasks were created by the command line, outside this program. FollowChanges makes its
    // registry read them before the dialogs look them up.
    program.Registry().FollowChanges();
    {
        // Each dialog lives in its own block, so it is destroyed before the next one is built.
        RestoreDialog dialog(program.Registry(), program.Host(), &docs, nullptr);
        Shoot(dialog, "restore-dialog");
    }
    {
        RestoreDialog dialog(program.Registry(), program.Host(), program.Registry().Find("Letters"),
                             nullptr);
        dialog.findChild<QComboBox*>("cmbSet")->setCurrentIndex(1);
        Shoot(dialog, "restore-set-choice");
    }
    // A second server over the same folder, on a port of its own. The Photos task is pointed at
    // it, and the registry is reloaded again to pick up the change.
    FtpServer slow(ftp, true, 0, "", 512 * 1024);
    Cli({"set", "Photos online", "ftp.Port=" + std::to_string(slow.Port())});
    program.Registry().FollowChanges();
    TBackup* photos = program.Registry().Find("Photos online");
    // Find returns null when no task has that name. The check stops the test before the pointer is
    // used.
    QVERIFY(photos);
    {
        RestoreDialog dialog(program.Registry(), program.Host(), photos, nullptr);
        dialog.show();
        // The restore folder is set before the button is clicked, because the click opens the
        // folder picker.
        BrowseForDirDialog::SetNextChoice(QString::fromStdString(MakeTempFolder("Restored")),
                                          false);
        dialog.findChild<QPushButton*>("btnRestoreTo")->click();
        MessageBox::AnswerUnexpected(true);
        // One photo of four in: the bar at a quarter, the next one coming.
        QVERIFY2(WaitFor([&] {
                     const RunSnapshot run = photos->Engine().Snapshot();
                     return run.Busy && run.Transferred >= 1024 * 1024;
                 }) &&
                     dialog.isVisible(),
                 qPrintable(MessageBox::LastText()));
        QTest::qWait(250); // the window reads the run ten times a second
        Shoot(dialog, "restore-progress");
        // Waiting until the window has closed makes sure the cancelled restore is over before the
        // dialog is destroyed at the end of the block.
        dialog.findChild<QPushButton*>("btnCancel")->click();
        QVERIFY(WaitFor([&] { return !dialog.isVisible(); }));
    }
    // Two lists of identities, each pairing an identifier with a name, with one name appearing in
    // both.
    IdentitiesDialog identities(
        IdentityView({{"{A1}", "Ann"}, {"{B1}", "Bob"}}, {{"{A2}", "Ann"}, {"{C2}", "Carol"}}),
        nullptr);
    Shoot(identities, "identities");
    const std::string news = MakeTempFolder("news") + "/";
    // The window reads a document and a state file from the news folder, so both are written
    // before it is built. One item is nested inside another.
    WriteFile(news + kNewsDocument,
              "<news><item id=\"3\" msg=\"Kelvo Backup 1.1: restores in half the time\" "
              "date=\"01/12/2026\"><item id=\"4\" msg=\"What else is new\"/></item>"
              "<item id=\"2\" msg=\"Backing up to a NAS, step by step\" date=\"10/11/2026\"/>"
              "</news>");
    WriteFile(news + kNewsState, "2\r\n\r\n");
    AnnouncementsWindow announcements(news, "");
    Shoot(announcements, "announcements");
    AnnouncementPopup popup(
        {4, "Kelvo Backup 1.1: restores in half the time", "https://news.kelvobackup.example/1.1"},
        nullptr);
    // The popup is a stack object. With delete-on-close left on, Qt would delete it on closing,
    // and it would then be destroyed a second time.
    popup.setAttribute(Qt::WA_DeleteOnClose, false);
    Shoot(popup, "announcement-popup");
    DecryptDialog decrypt("/home/ann/Backups/Documents.kbc", nullptr);
    // The output and password fields are filled by object name, so the picture shows the tool
    // ready to decrypt.
    decrypt.findChild<QLineEdit*>("edtOutput")->setText("/home/ann/Decrypted");
    decrypt.findChild<QLineEdit*>("edtPassword")->setText("secret");
    Shoot(decrypt, "decrypt");
}

KELVO_UI_TEST_MAIN(ScreenshotsTest)
#include "ScreenshotsTest.moc"
