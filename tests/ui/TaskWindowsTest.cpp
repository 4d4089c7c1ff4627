// Tasks made and changed in the windows as the desktop opens them: a task
// made in an editor's wizard is the task the command line makes from the
// same choices, an edit is saved as shown, and a cancelled one leaves the
// task file as it was.
#include "UiTest.h"

#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "pickers/CheckedFilesModel.h"
#include "pickers/FilesFoldersDialog.h"
#include "windows/MainActions.h"
#include "windows/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

// Each test function starts its own program, so tasks made in one do not reach the other.
class TaskWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // initTestCase runs once before the test functions, so this setting holds for both.
    void initTestCase() { MessageBox::AnswerUnexpected(true); }
    void AWizardsTaskIsTheCommandLinesTask();
    void AnEditIsSavedAsShownAndACancelLeavesTheFile();
};

namespace {

// What a user does in a dialog, by the inputs' names.
struct Hands {
    // The dialog is borrowed, not owned; a Hands lives only inside a handler while its dialog is
    // open.
    QDialog& dialog;
    template <typename Widget> Widget* Input(const QString& name) {
        auto* widget = dialog.findChild<Widget*>(name);
        if (!widget)
            qWarning("no input %s", qPrintable(name));
        return widget;
    }
    void Type(const QString& name, const QString& text) {
        auto* field = Input<QLineEdit>(name);
        field->setText(text);
        Q_EMIT field->textEdited(text);
    }
    // QAbstractButton covers radio buttons, check boxes and push buttons alike, and click() emits
    // clicked and toggles a checkable button as a user's click would.
    void Click(const QString& name) { Input<QAbstractButton>(name)->click(); }
    void Next() { Click("btnNext"); }
};

// A task as show --json tells it, without what names it and when it was made.
QJsonObject Shown(const std::string& task) {
    QJsonObject shown =
        QJsonDocument::fromJson(QByteArray::fromStdString(Cli({"show", task, "--json"}))).object();
    QJsonObject general = shown["GENERAL"].toObject();
    // These keys follow from the task's name or the moment it was made, so without them a wizard
    // task and a command line task from the same choices can compare equal.
    for (const char* key : {"Name", "ArchiveFolderName", "TaskGUID", "CreateDate"})
        general.remove(key);
    shown["GENERAL"] = general;
    return shown;
}

// What differs between two tasks, key by key.
QStringList Differences(const QJsonObject& a, const QJsonObject& b, const QString& where = {}) {
    QStringList differences;
    // The keys of both sides are joined without duplicates, so a key on one side only also counts:
    // the other side reads as an undefined value and differs.
    QStringList keys = a.keys() + b.keys();
    keys.removeDuplicates();
    for (const QString& key : keys) {
        // Nested objects are compared under a dotted path; any other unequal value is written with
        // both sides, as in GENERAL.Type: {"gui":1} {"cli":2}, the first argument labelled gui and
        // the second cli.
        if (a[key].isObject() && b[key].isObject())
            differences << Differences(a[key].toObject(), b[key].toObject(), where + key + ".");
        else if (a[key] != b[key])
            differences << where + key + ": " +
                               QString::fromUtf8(QJsonDocument(QJsonObject{{"gui", a[key]}})
                                                     .toJson(QJsonDocument::Compact)) +
                               " " +
                               QString::fromUtf8(QJsonDocument(QJsonObject{{"cli", b[key]}})
                                                     .toJson(QJsonDocument::Compact));
    }
    return differences;
}

} // namespace

void TaskWindowsTest::AWizardsTaskIsTheCommandLinesTask() {
    // Each case makes one task in the New Backup wizard and one with the new command from the same
    // choices, then compares what show --json gives for each.
    auto program = StartProgram();
    QVERIFY(program);
    const std::string source = MakeSourceFolder({100, 200});
    const std::string password = MakeTempFolder("secret") + "/password";
    const std::string share = MakeTempFolder("share"); // a mounted share, a disk
    WriteFile(password, "s3cret\n");
    // The burner variable lasts for this scope and names a disc image path in a temporary folder,
    // which the Disc case writes to.
    ScopedEnv burner("KELVOBACKUP_BURNER", "stdio:" + MakeTempFolder("discs") + "/disc.iso");
    // Each case: how the wizard is worked beyond the name, the source and
    // the folder, and the same choices for the command line.
    const struct Case {
        // A null destination means the wizard's default folder kind with this case's fresh folder
        // typed in; a null options step leaves that page as it opens; cli holds the extra command
        // line arguments.
        const char* name;
        std::function<void(Hands&)> destination, options;
        std::vector<std::string> cli;
    } cases[] = {
        {"Plain", nullptr, nullptr, {}},
        {"Zipped",
         nullptr,
         [](Hands& h) {
             h.Click("rbZipCompression");
             h.Click("rbStack");
             // Stacked sets are kept three at a time unless told otherwise.
             if (!h.Input<QCheckBox>("checkKeepOnlyTheLast")->isChecked())
                 h.Click("checkKeepOnlyTheLast");
             h.Input<QSpinBox>("edtPurge")->setValue(5);
         },
         {"archive=true", "SetCollision=stack", "SetCollision.purge=5"}},
        {"Encrypted",
         nullptr,
         [](Hands& h) {
             h.Click("rbAesEncryption");
             h.Type("editEnterPassword", "s3cret");
             h.Type("editRetypePassword", "s3cret");
         },
         {"archive.security=AES", "--password-file", password}},
        {"Share",
         [&](Hands& h) {
             h.Click("rbLANFolder");
             h.Type("edtDestinationFolder", QString::fromStdString(share));
         },
         nullptr,
         {"root.rb=2"}},
        {"Removable",
         [&](Hands& h) {
             h.Click("rbRemovableDisk");
             h.Type("edtDestinationFolder", QString::fromStdString(share));
         },
         nullptr,
         {"root.rb=0"}},
        // A disc takes a ZIP in 650 MB volumes (a writer: a disc image).
        {"Disc",
         [&](Hands& h) {
             QVERIFY(h.Input<QRadioButton>("rbCdDvd")->isEnabled());
             h.Click("rbCdDvd");
             h.Type("edtDestinationFolder", QString::fromStdString(share));
         },
         nullptr,
         {"root.rb=4"}},
        {"Server",
         [](Hands& h) {
             h.Click("rbFtpDest");
             h.Type("edtFTPHost", "127.0.0.1");
             h.Type("edtFTPInitialDir", "backups");
         },
         nullptr,
         {"root.rb=3", "ftp.Host=127.0.0.1", "ftp.InitDir=backups"}},
    };
    for (const Case& c : cases) {
        const std::string folder = MakeTempFolder("dest");
        // The handler works the wizard once it opens modally; the picker's handler is queued
        // before btnFilesFolders is clicked because the picker opens within that click.
        ModalRun::SetNextHandler([&](QDialog& dialog) {
            Hands h{dialog};
            h.Type("edtName", QString("Gui") + c.name);
            h.Next();
            ModalRun::SetNextHandler([&](QDialog& picker) {
                static_cast<FilesFoldersDialog&>(picker).Model().Selection().Check(source);
                return true;
            });
            h.Click("btnFilesFolders");
            h.Next();
            // Only a case without its own destination step gets this case's fresh folder typed in.
            if (!c.destination)
                h.Type("edtDestinationFolder", QString::fromStdString(folder));
            if (c.destination)
                c.destination(h);
            h.Next();
            if (c.options)
                c.options(h);
            // After the options page, two more clicks pass the remaining pages, the last of them
            // being Finish.
            h.Next();
            h.Next();
            h.Next(); // Finish
            return dialog.result() == QDialog::Accepted;
        });
        // The run-now question comes after the wizard closes, so its No answer is queued before
        // the action is triggered.
        MessageBox::SetNextAnswer(QMessageBox::No); // not run now
        program->Main().Actions().NewBackup->trigger();
        QCOMPARE(MessageBox::LastText(), QString("Would you like to run the backup task now?"));
        QVERIFY2(program->Registry().Find(std::string("Gui") + c.name), c.name);
        std::vector<std::string> cli = {"new", std::string("Cli") + c.name, "--source", source};
        // A server's folder is its initial directory; a share and a disk
        // have theirs.
        const bool server = std::find(c.cli.begin(), c.cli.end(), "root.rb=3") != c.cli.end();
        const bool own = c.destination && !server;
        if (!server)
            cli.insert(cli.end(), {"--dest", own ? share : folder});
        cli.insert(cli.end(), c.cli.begin(), c.cli.end());
        Cli(cli);
        const QStringList differences =
            Differences(Shown(std::string("Gui") + c.name), Shown(std::string("Cli") + c.name));
        QVERIFY2(differences.isEmpty(),
                 qPrintable(QString(c.name) + ": " + differences.join("\n")));
    }
    // A synchronization of the source with a folder.
    const std::string second = MakeTempFolder("second");
    // The sync wizard takes the name, then the first folder by a queued browse and the second
    // folder typed on the same page, and four Next clicks reach Finish.
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        Hands h{dialog};
        h.Type("edtName", "GuiSync");
        h.Next();
        FileDialog::SetNextFileName(QString::fromStdString(source));
        h.Click("btnFirstFolder");
        h.Type("edtLocalFolder", QString::fromStdString(second));
        for (int page = 1; page < 5; ++page)
            h.Next();
        return dialog.result() == QDialog::Accepted;
    });
    program->Main().Actions().NewSync->trigger();
    QVERIFY(program->Registry().Find("GuiSync"));
    // The command line form is --sync with the source as first folder and --dest as the second.
    Cli({"new", "CliSync", "--sync", "--source", source, "--dest", second});
    const QStringList differences = Differences(Shown("GuiSync"), Shown("CliSync"));
    QVERIFY2(differences.isEmpty(), qPrintable("Sync: " + differences.join("\n")));
}

// Changes closed with Yes must leave the task file and the loaded task as they were; a save must
// change both and show again on reopening.
void TaskWindowsTest::AnEditIsSavedAsShownAndACancelLeavesTheFile() {
    auto program = StartProgram();
    QVERIFY(program);
    TBackup* docs = AddTask(*program, {.name = "Docs",
                                       .folders = {MakeSourceFolder({10})},
                                       .destination = MakeTempFolder("dest")});
    MainWindow& main = program->Main();
    main.Select(docs);
    const std::string file = docs->Task().FileName();
    const std::string before = ReadFile(file);
    // Changes, then Close and Yes: the file stays byte for byte.
    ModalRun::SetNextHandler([](QDialog& dialog) {
        Hands h{dialog};
        h.Type("edtEmail", "ann@example.org");
        Q_EMIT h.Input<QTabBar>("pages")->tabBarClicked(3);
        h.Click("rbZipCompression");
        MessageBox::SetNextAnswer(QMessageBox::Yes);
        return false;
    });
    QVERIFY(main.Actions().Edit->isEnabled());
    main.Actions().Edit->trigger();
    QCOMPARE(MessageBox::LastText(), QString("Do you really want to quit this task?"));
    QCOMPARE(ReadFile(file), before);
    QVERIFY(!docs->Task().FDestination.archive);
    // Saved, then opened again: what was saved is shown.
    ModalRun::SetNextHandler([](QDialog& dialog) {
        Hands h{dialog};
        Q_EMIT h.Input<QTabBar>("pages")->tabBarClicked(3);
        h.Click("rbZipCompression");
        // btnSave writes the task file, so the file differs from before and the loaded task is now
        // an archive.
        h.Click("btnSave");
        return true;
    });
    main.Actions().Edit->trigger();
    QVERIFY(ReadFile(file) != before);
    QVERIFY(docs->Task().FDestination.archive);
    bool zipShown = false;
    // Reopening reads the saved task back: zipShown records whether the compression radio is
    // checked when the editor opens, and Close with Yes leaves it unsaved.
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        Hands h{dialog};
        zipShown = h.Input<QRadioButton>("rbZipCompression")->isChecked();
        MessageBox::SetNextAnswer(QMessageBox::Yes);
        h.Click("btnClose");
        return false;
    });
    main.Actions().Edit->trigger();
    QVERIFY(zipShown);
}

KELVO_UI_TEST_MAIN(TaskWindowsTest)
#include "TaskWindowsTest.moc"
