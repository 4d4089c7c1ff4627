// The backup editor's Source page: what the pickers choose goes into the
// task and the tree, and the size of the choice is counted as the task's
// masks filter it.
#include "UiTest.h"

#include "app/MaskList.h"
#include "app/Options.h"
#include "dialogs/ModalRun.h"
#include "editors/SourceTree.h"
#include "forms/BackupEditor.h"
#include "forms/SourcePage.h"
#include "pickers/ApplicationsDialog.h"
#include "pickers/CheckedFilesModel.h"
#include "pickers/FilesFoldersDialog.h"
#include "pickers/MaskInputDialog.h"
#include "pickers/MasksSideWindow.h"
#include "pickers/RegistryKeysDialog.h"
#include "pickers/RegistryKeysModel.h"
#include "platform/AutostartEntry.h"
#include "platform/posix/FileRegistryStore.h"
#include "sources/KelvoPlugin.h"
#include "task/KBT.h"
#include "task/SourceItems.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

// Each slot builds its own editor over a fresh task in fresh folders, so no test depends on
// another.
class SourcePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ChosenFilesBecomeLeavesAndAreCounted();
    void RemoveTakesLeavesOnlyAndTheCountFollows();
    void RegistryKeysAreReadWhenOpenedAndChosen();
    void ApplicationsOfACategoryAreChosenAndOthersKept();
    void MasksAreSetAddedAndCleared();
};

namespace {

// The editor over a task of its own, on a registry and plug-ins of its own.
struct Editing {
    // Members are initialized in declaration order. store uses program and task uses tasks, so
    // those two strings must stay declared before them.
    std::string program = MakeTempFolder("program") + "/";
    std::string tasks = MakeTempFolder("tasks") + "/";
    // The store keeps the registry in two files inside the program folder, so keys that one test
    // creates are seen only by that test.
    FileRegistryStore store{program + "user", program + "system"};
    TKelvoPluginsCollection plugins;
    KBT task{tasks, "Docs"};
    std::unique_ptr<BackupEditor> editor;
    SourcePage* page = nullptr;

    // The task gets a type, an archive folder name and a destination folder, so the editor opens
    // on a complete task.
    Editing() {
        task.FGeneral.Type = 0;
        task.FGeneral.ArchiveFolderName = "Docs";
        task.FDestination.Folder.SetPath(MakeTempFolder("backup"));
    }
    // The editor reads the task, the store and the plug-ins when it is built, so Open must come
    // after a test has filled them. The setup points the Source page at this test's own plug-ins
    // and registry.
    void Open() {
        BackupEditorSetup setup{.Existing = true};
        setup.Source = {.Plugins = &plugins, .Registry = &store};
        editor = std::make_unique<BackupEditor>(task, std::move(setup));
        page = static_cast<SourcePage*>(editor->Page("source"));
        editor->show();
    }
    // Looks up a child widget by object name anywhere in the editor. A missing name ends the whole
    // run through qFatal rather than failing just one test.
    template <typename Widget> Widget* Input(const char* name) {
        auto* widget = editor->findChild<Widget*>(name);
        if (!widget)
            qFatal("no input %s", name);
        return widget;
    }
    QString Summary(const char* name) { return Input<QLabel>(name)->text(); }
    // The count is filled in after the editor opens, so this polls until both labels show the
    // expected text, and returns false if WaitFor gives up.
    bool Counted(const QString& size, const QString& items) {
        return WaitFor(
            [&] { return Summary("summaryDataSize") == size && Summary("summaryItems") == items; });
    }
    // The tree's lines below a branch, indented by level.
    QString Lines(int branch) {
        // Each level adds two spaces of indent and the branch's own caption is left out, so a key
        // three levels below the branch reads "      Beta".
        QString text;
        std::function<void(QTreeWidgetItem*, QString)> walk = [&](QTreeWidgetItem* item,
                                                                  QString indent) {
            for (int row = 0; row < item->childCount(); ++row) {
                text += indent + item->child(row)->text(0) + "\n";
                walk(item->child(row), indent + "  ");
            }
        };
        walk(page->Tree().topLevelItem(branch), "");
        return text;
    }
    // Returns the first item with exactly this caption at any depth, or null when no item has it.
    QTreeWidgetItem* Find(const QString& caption) {
        const auto found = page->Tree().findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
};

} // namespace

void SourcePageTest::ChosenFilesBecomeLeavesAndAreCounted() {
    // other.txt is never chosen, so the count also shows that files outside the choice are not
    // counted.
    const std::string root = MakeTempFolder("chosen");
    WriteFile(root + "/docs/a.txt", std::string(2048, 'a'));
    WriteFile(root + "/docs/b.txt", std::string(1024, 'b'));
    WriteFile(root + "/notes.txt", std::string(512, 'n'));
    WriteFile(root + "/other.txt", "not chosen");
    Editing e;
    e.Open();
    // An empty choice counts as 0 KB in no items.
    QVERIFY(e.Counted("0 KB", "0"));
    auto* files = e.page->Tree().topLevelItem(kFilesBranch);
    QCOMPARE(files->text(0), QString("Files & Folders"));
    // An empty branch is drawn grey. Once something is chosen, it takes the palette's text colour.
    QCOMPARE(files->foreground(0).color(), QColor(0x80, 0x80, 0x80));
    // The picker opens with the task's items, and what it chose becomes them.
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        auto& picker = static_cast<FilesFoldersDialog&>(dialog);
        CheckedFilesModel& model = picker.Model();
        // docs/a.txt lies inside docs, which is also checked, so the task ends with one folder and
        // one file rather than three entries.
        for (const std::string& path : {root + "/docs", root + "/notes.txt", root + "/docs/a.txt"})
            model.Selection().Check(path);
        return true;
    });
    e.Input<QPushButton>("btnFilesFolders")->click();
    QCOMPARE(e.task.FSource.Folders.size(), size_t(1));
    QCOMPARE(QString::fromStdString(e.task.FSource.Folders[0]->FullName()),
             QString::fromStdString(root + "/docs"));
    QCOMPARE(e.task.FSource.Files.size(), size_t(1));
    // docs shows as a leaf beside notes.txt, not as a branch holding a.txt, and its item keeps the
    // full path in Qt::UserRole.
    QTreeWidgetItem* docs = e.Find("docs");
    QTreeWidgetItem* notes = e.Find("notes.txt");
    QVERIFY(docs && notes && docs->parent() == notes->parent() && docs->childCount() == 0);
    QCOMPARE(docs->data(0, Qt::UserRole).toString(), QString::fromStdString(root + "/docs"));
    QCOMPARE(files->foreground(0).color(), e.page->palette().color(QPalette::Text));
    // 2 + 1 + 0.5 KB, each file rounded: 2 + 1 + 1.
    QVERIFY(e.Counted("4 KB", "3"));
    // A double-click on the branch opens the same picker, with the choice.
    std::vector<std::string> preset;
    // Returning false cancels, so the task keeps the choice made above. preset records what the
    // picker was opened with: the folded choice, without docs/a.txt.
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        preset = static_cast<FilesFoldersDialog&>(dialog).Chosen();
        return false;
    });
    Q_EMIT e.page->Tree().itemDoubleClicked(e.page->Tree().topLevelItem(kFilesBranch), 0);
    QCOMPARE(preset, (std::vector<std::string>{root + "/docs", root + "/notes.txt"}));
    QCOMPARE(e.task.FSource.Folders.size(), size_t(1));
}

void SourcePageTest::RemoveTakesLeavesOnlyAndTheCountFollows() {
    // Three files of 3000, 5000 and 1000 bytes. Each is rounded up to whole KB, so the count is 3
    // + 5 + 1 = 9 KB in three items.
    const std::string root = MakeSourceFolder({3000, 5000});
    const std::string other = MakeSourceFolder({1000});
    Editing e;
    AddSourceItems(e.task.FSource, {root, other + "/a.bin"});
    e.Open();
    QVERIFY(e.Counted("9 KB", "3"));
    auto& tree = e.page->Tree();
    auto* remove = e.Input<QPushButton>("btnRemove");
    // A top-level branch can never be removed, so the button stays disabled while it is current.
    tree.setCurrentItem(tree.topLevelItem(kFilesBranch));
    QVERIFY2(!remove->isEnabled(), "never on a branch");
    // The folder's caption is the last part of its path. The check shows that it is a different
    // item from the folder holding a.bin.
    QTreeWidgetItem* folder = e.Find(QString::fromStdString(root.substr(root.rfind('/') + 1)));
    QVERIFY(folder && folder->text(0) != e.Find("a.bin")->parent()->text(0));
    QVERIFY(folder);
    // The folder's parent is a level of its path, not a chosen item, so removal stays disabled
    // there too.
    tree.setCurrentItem(folder->parent());
    QVERIFY2(!remove->isEnabled(), "never on a level of a path");
    tree.setCurrentItem(folder);
    QVERIFY(remove->isEnabled());
    const QString folderName = folder->text(0);
    // Delete removes the current chosen item. Only the folder goes, leaving the task with its
    // single file.
    QTest::keyClick(&tree, Qt::Key_Delete);
    QCOMPARE(e.task.FSource.Folders.size(), size_t(0));
    QCOMPARE(e.task.FSource.Files.size(), size_t(1));
    QVERIFY(!e.Find(folderName));
    QVERIFY(e.Find("a.bin"));
    // What remains is a.bin's 1000 bytes, rounded up to 1 KB, in one item.
    QVERIFY(e.Counted("1 KB", "1"));
}

void SourcePageTest::RegistryKeysAreReadWhenOpenedAndChosen() {
    Editing e;
    // The keys give the picker two keys under Software\Maker, a key under Console, and a top-level
    // key with no children.
    for (const char* key : {"Software\\Maker\\Alpha", "Software\\Maker\\Beta", "Software\\Other",
                            "Console\\Colors", "Environment"})
        QVERIFY(e.store.CreateKey(RegRoot::CurrentUser, key));
    // One key is chosen in advance. The tree shows it three levels below the branch, and it counts
    // as one item.
    e.task.FSource.Registry.Add({"Beta", "", "HKEY_CURRENT_USER\\Software\\Maker\\Beta"});
    e.Open();
    QVERIFY(e.Lines(kRegistryBranch).contains("      Beta\n"));
    QCOMPARE(e.Summary("summaryItems"), QString("1"));
    // What the picker showed, as "state of the key, state of its parent,
    // rows of a key not opened, rows once opened, state of a sibling".
    std::vector<int> seen;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        RegistryKeysModel& model = static_cast<RegistryKeysDialog&>(dialog).Model();
        const auto state = [&](const char* path) {
            return model.IndexOf(path).data(Qt::CheckStateRole).toInt();
        };
        seen.push_back(state("HKEY_CURRENT_USER\\Software\\Maker\\Beta"));
        seen.push_back(state("HKEY_CURRENT_USER\\Software\\Maker"));
        // A key not opened yet reads its keys on demand.
        const QModelIndex console = model.IndexOf("HKEY_CURRENT_USER\\Console");
        // Before reading, Console has no rows and more to fetch, giving 0 + 10 = 10. After
        // fetchMore its one child, Colors, is in and nothing is left, giving 1 + 0 = 1.
        seen.push_back(model.rowCount(console) + (model.canFetchMore(console) ? 10 : 0));
        model.fetchMore(console);
        seen.push_back(model.rowCount(console) + (model.canFetchMore(console) ? 10 : 0));
        // The tester opens every key it meets.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        // Checking Maker also checks its children, so Alpha then reads Checked, and the earlier
        // choice of Beta is folded into Maker.
        model.setData(model.IndexOf("HKEY_CURRENT_USER\\Software\\Maker"), Qt::Checked,
                      Qt::CheckStateRole);
        model.setData(console, Qt::Checked, Qt::CheckStateRole);
        seen.push_back(state("HKEY_CURRENT_USER\\Software\\Maker\\Alpha"));
        return true;
    });
    e.Input<QPushButton>("btnRegistryKeys")->click();
    QCOMPARE(seen, (std::vector<int>{Qt::Checked, Qt::PartiallyChecked, 10, 1, Qt::Checked}));
    QStringList paths;
    // Each key is named by the last part of its path. Beta no longer appears on its own, because
    // its parent Maker now covers it.
    for (const TReg& key : e.task.FSource.Registry.Items())
        paths << QString::fromStdString(key.Name + "=" + key.Path);
    QCOMPARE(paths, (QStringList{"Console=HKEY_CURRENT_USER\\Console",
                                 "Maker=HKEY_CURRENT_USER\\Software\\Maker"}));
    QCOMPARE(e.Summary("summaryItems"), QString("2"));
    // Maker sits two levels below the branch, under the root and Software, hence four spaces.
    QVERIFY(e.Lines(kRegistryBranch).contains("    Maker\n"));
}

void SourcePageTest::ApplicationsOfACategoryAreChosenAndOthersKept() {
    Editing e;
    // Builds one plug-in from XML text and registers it. A plug-in marked not installed gets a
    // path in place of an empty one, and the test expects its application to show greyed.
    const auto add = [&](const std::string& guid, const std::string& item, const std::string& app,
                         const std::string& category, bool installed) {
        auto plugin = std::make_unique<TKelvoPlugin>();
        plugin->LoadFromString("<plugin><g>" + guid + "</g><u/><i>" + item + "</i><u/><h>" + item +
                                   "</h><a>" + app + "</a><o>1</o><c>" + category + "</c><l><k>" +
                                   (installed ? "" : "/nowhere/app") + "</k></l></plugin>",
                               e.store);
        e.plugins.Add(std::move(plugin));
    };
    // Three User plug-ins over two applications plus one Email plug-in, so the User settings
    // picker can be used while the Email choice must survive it.
    add("{cfg}", "Configuration", "Git", "User", true);
    add("{hooks}", "Hooks", "Git", "User", true);
    add("{gone}", "Settings", "Gone", "User", false);
    add("{mail}", "Messages", "Mailer", "Email", true);
    // Under Git only Hooks is chosen, so the Settings branch shows Git with that single item.
    e.task.FSource.Plugins = {{"{mail}", {}, {}}, {"{hooks}", {}, {}}};
    e.Open();
    QCOMPARE(e.Lines(kSettingsBranch), QString("Git\n  Hooks\n"));
    QString title;
    Qt::CheckState application = Qt::Unchecked;
    bool goneEnabled = true;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        auto& picker = static_cast<ApplicationsDialog&>(dialog);
        title = picker.windowTitle();
        QTreeWidget& tree = picker.Tree();
        QTreeWidgetItem* git = tree.topLevelItem(0);
        application = git->checkState(0);
        // Row 1 is Gone, the application that is not installed, and it must not be enabled.
        goneEnabled = tree.topLevelItem(1)->flags() & Qt::ItemIsEnabled;
        git->setCheckState(0, Qt::Checked); // both items
        // Child 1 is Hooks, so after this only Configuration stays chosen under Git.
        git->child(1)->setCheckState(0, Qt::Unchecked);
        return true;
    });
    e.Input<QPushButton>("btnUserSettings")->click();
    QCOMPARE(title, QString("User settings"));
    // Git was partly checked because just one of its two items was chosen before the picker
    // opened.
    QCOMPARE(application, Qt::PartiallyChecked);
    QVERIFY2(!goneEnabled, "an application that is not installed is greyed");
    std::vector<std::string> guids;
    for (const TKBTPlugin& chosen : e.task.FSource.Plugins)
        guids.push_back(chosen.Guid);
    // The Email choice, from another category, is kept in front, and the new choice from this
    // picker follows it.
    QCOMPARE(guids, (std::vector<std::string>{"{mail}", "{cfg}"}));
    QCOMPARE(e.Lines(kSettingsBranch), QString("Git\n  Configuration\n"));
    // The Mails branch is left alone by the User settings picker.
    QCOMPARE(e.Lines(kMailsBranch), QString("Mailer\n  Messages\n"));
}

void SourcePageTest::MasksAreSetAddedAndCleared() {
    const std::string root = MakeTempFolder("masked");
    // With 4 KB to keep and 8 KB of .tmp, the count goes from 12 KB in two items to 4 KB in one
    // once *.tmp is excluded.
    WriteFile(root + "/a.doc", std::string(4096, 'd'));
    WriteFile(root + "/b.tmp", std::string(8192, 't'));
    Editing e;
    TOptions options(e.program, "ann", TheAutostartEntry());
    // The saved list the side window offers in this test: *.tmp first, then *.bak.
    SaveMaskList(e.program + "minclusion.txt", {{"*.tmp", "Temporary"}, {"*.bak", "Copies"}});
    AddSourceItems(e.task.FSource, {root});
    e.task.FSource.AlsoFoldersMAsk = true;
    BackupEditorSetup setup{.Existing = true};
    setup.Source = {.Options = &options};
    // The editor is built directly instead of through Open, so the setup can carry the options
    // whose folder holds the saved mask list.
    e.editor = std::make_unique<BackupEditor>(e.task, std::move(setup));
    e.page = static_cast<SourcePage*>(e.editor->Page("source"));
    QVERIFY(e.Counted("12 KB", "2"));
    // "Clear masks" empties the fields and keeps the boxes; Cancel leaves
    // the task as it was.
    e.task.FSource.InclusionMask = "*.*";
    bool cleared = false;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        dialog.findChild<QPushButton*>("btnClearMasks")->click();
        cleared = dialog.findChild<QLineEdit*>("edtInclusionMask")->text().isEmpty() &&
                  dialog.findChild<QCheckBox*>("cbAlsoFolders")->isChecked();
        // Returning false cancels the dialog, so the cleared field never reaches the task.
        return false;
    });
    e.Input<QPushButton>("btnMask")->click();
    QVERIFY(cleared);
    QCOMPARE(e.task.FSource.InclusionMask, std::string("*.*"));
    // Emptied again so the next dialog starts with no inclusion mask.
    e.task.FSource.InclusionMask.clear();
    // The side window adds a saved mask to the field it was opened for.
    // What the side window did, step by step.
    QStringList steps;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>("edtExclusionMask");
        // The field ends with a semicolon, so the first added mask is appended without another
        // separator.
        field->setText("*.doc;");
        auto* toggle = dialog.findChild<QPushButton*>("btnExclusionMasks");
        // The toggle opens the side window for this field. Its caption reads "<<" while the window
        // is open and ">>" once it is closed.
        toggle->click();
        MasksSideWindow* side = static_cast<MaskInputDialog&>(dialog).SideWindow();
        // If the side window did not open, the handler returns false with steps still empty, and
        // the comparison below fails.
        if (!side || !side->isVisible())
            return false;
        auto* list = side->findChild<QListWidget*>("lvMasks");
        steps << side->windowTitle() << toggle->text() << list->item(0)->text()
              << list->item(0)->toolTip();
        list->setCurrentRow(0);
        // Adding the same row twice appends *.tmp twice, giving "*.doc;*.tmp;*.tmp". Replace then
        // puts the chosen row's mask in place of the whole field: row 1 gives "*.bak", and row 0
        // gives "*.tmp", which is what the task keeps.
        side->findChild<QPushButton*>("btnAdd")->click();
        side->findChild<QPushButton*>("btnAdd")->click();
        steps << field->text();
        list->setCurrentRow(1);
        side->findChild<QPushButton*>("btnReplace")->click();
        steps << field->text();
        list->setCurrentRow(0);
        side->findChild<QPushButton*>("btnReplace")->click();
        toggle->click();
        steps << toggle->text() << (side->isVisible() ? "shown" : "hidden");
        return true;
    });
    e.Input<QPushButton>("btnMask")->click();
    QCOMPARE(steps, (QStringList{"Exclusion Masks", "<<", "Temporary", "*.tmp", "*.doc;*.tmp;*.tmp",
                                 "*.bak", ">>", "hidden"}));
    QCOMPARE(e.task.FSource.ExclusionMask, std::string("*.tmp"));
    // The count follows the new masks.
    QVERIFY(e.Counted("4 KB", "1"));
}

KELVO_UI_TEST_MAIN(SourcePageTest)
#include "SourcePageTest.moc"
