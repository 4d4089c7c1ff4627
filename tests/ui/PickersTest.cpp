// The pickers of the task editor, driven as a user drives them.
#include "UiTest.h"

#include "dialogs/MessageBox.h"
#include "pickers/CheckedFilesModel.h"
#include "pickers/FilesFoldersDialog.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <sys/stat.h>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

class PickersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void FilesAndFoldersAreCheckedInThreeStates();
    void ATypedPathIsTakenWhenItIsThere();
    void TheModelKeepsItsPromises();
};

namespace {

std::string Tree() {
    const std::string root = MakeTempFolder("pick");
    WriteFile(root + "/a.txt", "a");
    WriteFile(root + "/.hidden", "h");
    WriteFile(root + "/sub/x.txt", "x");
    WriteFile(root + "/sub/y.txt", "y");
    // Read to tell its type, a FIFO would hold the picker for ever.
    ::mkfifo((root + "/sub/pipe").c_str(), 0600);
    return root;
}

Qt::CheckState StateOf(CheckedFilesModel& model, const std::string& path) {
    return static_cast<Qt::CheckState>(
        model.data(model.IndexOf(QString::fromStdString(path)), Qt::CheckStateRole).toInt());
}

} // namespace

void PickersTest::FilesAndFoldersAreCheckedInThreeStates() {
    const std::string root = Tree();
    FilesFoldersDialog dialog({root + "/a.txt", root + "/gone"}, nullptr);
    QCOMPARE(dialog.windowTitle(), QString("Select files and folders"));
    CheckedFilesModel& model = dialog.Model();
    QCOMPARE(StateOf(model, root + "/a.txt"), Qt::Checked);
    QCOMPARE(StateOf(model, root), Qt::PartiallyChecked);
    // What is gone is not chosen.
    QCOMPARE(dialog.Chosen(), std::vector<std::string>{root + "/a.txt"});
    // The folder's rows come as it is read.
    const QModelIndex folder = model.IndexOf(QString::fromStdString(root));
    QVERIFY(WaitFor([&] { return model.rowCount(folder) == 3; }));
    // Folders first, then files by name.
    QStringList names;
    QVERIFY(WaitFor([&] {
        names.clear();
        for (int row = 0; row < model.rowCount(folder); ++row)
            names << model.index(row, 0, folder).data().toString();
        return names == QStringList{"sub", ".hidden", "a.txt"};
    }));
    QVERIFY(model.flags(model.IndexOf(QString::fromStdString(root + "/sub"))) &
            Qt::ItemIsUserCheckable);
    model.setData(model.IndexOf(QString::fromStdString(root + "/sub")), Qt::Checked,
                  Qt::CheckStateRole);
    QCOMPARE(StateOf(model, root + "/sub/x.txt"), Qt::Checked);
    model.setData(model.IndexOf(QString::fromStdString(root + "/.hidden")), Qt::Checked,
                  Qt::CheckStateRole);
    // Every entry chosen: the folder.
    QCOMPARE(dialog.Chosen(), std::vector<std::string>{root});
    model.setData(model.IndexOf(QString::fromStdString(root + "/sub/y.txt")), Qt::Unchecked,
                  Qt::CheckStateRole);
    QCOMPARE(dialog.Chosen(),
             (std::vector<std::string>{root + "/.hidden", root + "/a.txt", root + "/sub/x.txt"}));
    QCOMPARE(StateOf(model, root + "/sub"), Qt::PartiallyChecked);
}

void PickersTest::ATypedPathIsTakenWhenItIsThere() {
    const std::string root = Tree();
    FilesFoldersDialog dialog({}, nullptr);
    auto* typed = dialog.findChild<QLineEdit*>("edtTypedPath");
    typed->setText(QString::fromStdString(root + "/sub/"));
    dialog.findChild<QPushButton*>("btnCheckTypedPath")->click();
    QCOMPARE(dialog.Chosen(), std::vector<std::string>{root + "/sub"});
    QVERIFY(typed->text().isEmpty());
    typed->setText(QString::fromStdString(root + "/nothing"));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    dialog.findChild<QPushButton*>("btnCheckTypedPath")->click();
    QCOMPARE(MessageBox::LastText(),
             QString::fromStdString("There is no such file or folder: " + root + "/nothing"));
    QCOMPARE(dialog.Chosen().size(), size_t(1));
}

// The model checked by Qt's model tester while it reads a folder and its
// boxes change (started in the folder: the whole file system would take
// the tester minutes).
void PickersTest::TheModelKeepsItsPromises() {
    const std::string root = Tree();
    CheckedFilesModel model(nullptr, QString::fromStdString(root));
    const auto index = [&](const std::string& path) {
        return model.IndexOf(QString::fromStdString(path));
    };
    QVERIFY(WaitFor([&] { return model.rowCount(index(root)) == 3; }));
    model.fetchMore(index(root + "/sub")); // as a view does when the folder opens
    QVERIFY(WaitFor([&] { return model.rowCount(index(root + "/sub")) == 2; }));
    // From here on every change of the model is checked.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setData(index(root + "/sub"), Qt::Checked, Qt::CheckStateRole);
    model.setData(index(root + "/sub/x.txt"), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(model.Selection().Chosen(), std::vector<std::string>{root + "/sub/y.txt"});
}

KELVO_UI_TEST_MAIN(PickersTest)
#include "PickersTest.moc"
