// The item models over the core: the task list and a task's contents, each
// checked by Qt's model tester while it changes.
#include "UiTest.h"

#include "app/StartupSettings.h"
#include "models/ContentsModel.h"
#include "models/ContentsSortModel.h"
#include "models/ProgressDelegate.h"
#include "models/TaskListModel.h"
#include "platform/RegistryStore.h"
#include "restore/TaskContents.h"
#include "windows/MainWindow.h"

#include <QAbstractItemModelTester>
#include <QTreeView>
#include <filesystem>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

// Checks TaskListModel and ContentsModel, the latter also behind ContentsSortModel, with a
// QAbstractItemModelTester attached before the data changes, so every insert, remove and fetch is
// checked and reported as a test failure. Tasks come from a program built by StartProgram.
// Contents come from a TaskContents handed to SetContents. Entries below a node appear only after
// fetchMore, so the tests fetch each level before looking into it. The last test checks
// ProgressDelegate::BarWidth directly, with no model.
QString Text(const QAbstractItemModel& model, const QModelIndex& parent, int row, int column) {
    return model.index(row, column, parent).data().toString();
}

QModelIndex Child(const QAbstractItemModel& model, const QModelIndex& parent, const QString& name) {
    // A linear search of the first column under parent. It returns an invalid index when no row
    // has the name.
    for (int row = 0; row < model.rowCount(parent); ++row)
        if (Text(model, parent, row, 0) == name)
            return model.index(row, 0, parent);
    return {};
}

} // namespace

class ModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TheTaskListFollowsTheRegistry();
    void TheContentsListFoldersWhenOpenedAndCompareWithTheBackup();
    void FoldersComeFirstInBothDirections();
    void AnEncryptedTaskShowsOneLine();
    void TheBarLeavesRoomForItsText();
};

void ModelsTest::TheTaskListFollowsTheRegistry() {
    auto program = StartProgram();
    QVERIFY(program);
    TaskListModel& model = program->Main().Tasks();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    AddTask(*program, {.name = "Docs", .destination = "/tmp", .rb = 4});
    AddTask(*program, {.name = "Mirror",
                       .folders = {MakeTempFolder()},
                       .destination = MakeTempFolder(),
                       .type = 1});
    QVERIFY(WaitFor([&] { return model.rowCount() == 2; }));
    QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("Progress/Status"));
    // The two rows may come in either order, so the row of "Docs" is found by its name.
    const int docs = model.index(0, 0).data().toString() == "Docs" ? 0 : 1;
    QCOMPARE(Text(model, {}, docs, TaskListModel::kName), QString("Docs"));
    QVERIFY(!model.index(docs, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!model.index(docs, TaskListModel::kProgress).data(TaskListModel::BarRole).toBool());
    TBackup* entry = model.EntryAt(docs);
    QCOMPARE(model.RowOf(entry), docs);
    // The task is deleted through the registry, not the model. The model must follow it by
    // removing the row.
    program->Registry().Delete(entry);
    QVERIFY(WaitFor([&] { return model.rowCount() == 1; }));
    QCOMPARE(Text(model, {}, 0, 0), QString("Mirror"));
}

void ModelsTest::TheContentsListFoldersWhenOpenedAndCompareWithTheBackup() {
    auto program = StartProgram();
    const std::string source = MakeSourceFolder({10, 2000});
    std::filesystem::create_directory(source + "/inner");
    WriteFile(source + "/inner/c.txt", "c");
    const std::string backups = MakeTempFolder("backups");
    TBackup* entry = AddTask(*program, {.folders = {source}, .destination = backups});
    ContentsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetContents(
        std::make_unique<TaskContents>(entry->Task(), entry->Environment(), TheRegistry()));
    // Four top-level rows, from "Files & Folders" first to "User Settings" last.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(Text(model, {}, 0, 0), QString("Files & Folders"));
    QCOMPARE(Text(model, {}, 3, 0), QString("User Settings"));
    // Down the path parts to the source folder, whose entries wait for it to open.
    QModelIndex node = model.index(0, 0);
    // The walk goes down one path part at a time from "Files & Folders". Each level is fetched
    // first, because its rows are loaded lazily.
    for (const QString& part : QString::fromStdString(source).split('/', Qt::SkipEmptyParts)) {
        if (model.canFetchMore(node))
            model.fetchMore(node);
        node = Child(model, node, part);
        QVERIFY2(node.isValid(), qPrintable(part));
    }
    // The source folder reports children before it is fetched. Once fetched it holds a.bin, b.bin
    // and "inner".
    QVERIFY(model.hasChildren(node));
    if (model.canFetchMore(node))
        model.fetchMore(node);
    QCOMPARE(model.rowCount(node), 3);
    const QModelIndex file = Child(model, node, "b.bin");
    QVERIFY(file.isValid());
    QCOMPARE(model.index(file.row(), kColStatus, node).data().toString(), QString("New"));
    // b.bin was made with 2000 bytes and is shown as "2 KB".
    QCOMPARE(model.index(file.row(), kColLocalSize, node).data().toString(), QString("2 KB"));
    QCOMPARE(file.data(Qt::ToolTipRole).toString(), QString("this file is missing in destination"));
    // It is not in the backup yet, so its status, tooltip and red foreground all say that it is
    // missing there.
    QCOMPARE(file.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QVERIFY(!model.canFetchMore(node));
}

void ModelsTest::FoldersComeFirstInBothDirections() {
    auto program = StartProgram();
    // a.bin has 300 bytes, b.bin 10 and c.bin 2000, and "zz" is an empty folder.
    const std::string source = MakeSourceFolder({300, 10, 2000});
    std::filesystem::create_directory(source + "/zz");
    TBackup* entry = AddTask(*program, {.folders = {source}, .destination = MakeTempFolder()});
    ContentsModel model;
    ContentsSortModel sorted;
    sorted.setSourceModel(&model);
    QAbstractItemModelTester tester(&sorted,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetContents(
        std::make_unique<TaskContents>(entry->Task(), entry->Environment(), TheRegistry()));
    ContentsNode* folder = model.Contents()->FindLocal(source);
    QVERIFY(folder);
    const QModelIndex at = sorted.mapFromSource(model.IndexOf(folder));
    // Fetches until nothing is left, so that every child of the source folder is present before
    // sorting.
    while (sorted.canFetchMore(at))
        sorted.fetchMore(at);
    auto order = [&] {
        QStringList names;
        for (int row = 0; row < sorted.rowCount(at); ++row)
            names << Text(sorted, at, row, 0);
        return names.join(' ');
    };
    sorted.sort(kColLocalSize, Qt::AscendingOrder);
    // Ascending by size gives b (10), a (300), c (2000), and descending reverses the files only.
    // The folder "zz" stays first each time, even though its name sorts last.
    QCOMPARE(order(), QString("zz b.bin a.bin c.bin"));
    sorted.sort(kColLocalSize, Qt::DescendingOrder);
    QCOMPARE(order(), QString("zz c.bin a.bin b.bin"));
    sorted.sort(kColName, Qt::DescendingOrder);
    QCOMPARE(order(), QString("zz c.bin b.bin a.bin"));
    // The branches keep their places whatever the order.
    QCOMPARE(Text(sorted, {}, 0, 0), QString("Files & Folders"));
    QCOMPARE(Text(sorted, {}, 3, 0), QString("User Settings"));
}

void ModelsTest::AnEncryptedTaskShowsOneLine() {
    auto program = StartProgram();
    TBackup* entry = AddTask(
        *program,
        {.folders = {MakeSourceFolder({1})}, .destination = MakeTempFolder(), .security = "AES"});
    ContentsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetContents(
        std::make_unique<TaskContents>(entry->Task(), entry->Environment(), TheRegistry()));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(Text(model, {}, 0, 0),
             QString("Archive is encrypted. Items in backup are not visible."));
    // An encrypted task gives one row with no children in place of the tree.
    QVERIFY(!model.hasChildren(model.index(0, 0)));
}

void ModelsTest::TheBarLeavesRoomForItsText() {
    QCOMPARE(ProgressDelegate::BarWidth(200, 40, 0), 0);
    // The second argument is 40 in every case. At 50 the result is 76, half of the 152 reached at
    // 100.
    QCOMPARE(ProgressDelegate::BarWidth(200, 40, 50), 76);
    QCOMPARE(ProgressDelegate::BarWidth(200, 40, 100), 152);
    QCOMPARE(ProgressDelegate::BarWidth(200, 40, 250), 152); // never past the text
    QCOMPARE(ProgressDelegate::BarWidth(30, 40, 100), 0);    // a narrow cell has no bar
}

KELVO_UI_TEST_MAIN(ModelsTest)
#include "ModelsTest.moc"
