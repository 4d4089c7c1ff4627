// The options dialog: the settings stored on "Ok" only, the FTP connections
// and mask lists written as they change, and the dialogs they open.
#include "UiTest.h"

#include "app/FtpConnections.h"
#include "app/MaskList.h"
#include "app/Options.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "editors/OptionsForm.h"
#include "forms/OptionsDialog.h"
#include "pickers/ProxySettingsDialog.h"
#include "platform/AutostartEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

// Checks OptionsDialog against a TOptions in a temporary program folder, opened through the Opened
// fixture on a chosen page. General settings reach the TOptions, and its file, only on Ok. FTP
// connections and mask lists are written to their files at each add, edit or delete, so cancelling
// the dialog keeps them. Nested dialogs run inside ModalRun::SetNextHandler, where the test fills
// fields, tries accept, and reads refusals through MessageBox::LastText. Answers to message boxes
// are primed with SetNextAnswer before the click that asks.
class OptionsDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void SettingsAreStoredOnOkOnly();
    void TurningOffTheStartAtLogonAsksWhileATaskRunsThen();
    void ConnectionsAreWrittenAsTheyChange();
    void MaskListsAreWrittenAsTheyChange();
};

namespace {

struct Opened {
    // The folder ends in "/" so that file names can be appended to it directly. It is declared
    // before options because options is built from it.
    std::string folder = MakeTempFolder("program") + "/";
    TOptions options{folder, "ann", TheAutostartEntry()};
    std::unique_ptr<OptionsDialog> dialog;
    void Open(int page = 0) {
        // Each Open replaces the previous dialog, which destroys it.
        dialog = std::make_unique<OptionsDialog>(options, page, nullptr);
        dialog->show();
    }
    template <typename Widget> Widget* Input(const char* name, const char* page = nullptr) {
        // Searches the named page when one is given, otherwise the whole dialog. A missing widget
        // stops the run through qFatal.
        QWidget* within = page ? dialog->findChild<QWidget*>(page) : dialog.get();
        auto* widget = within ? within->findChild<Widget*>(name) : nullptr;
        if (!widget)
            qFatal("no input %s", name);
        return widget;
    }
    QStringList Rows(const char* page) {
        QStringList rows;
        auto* list = Input<QTreeWidget>("lvList", page);
        // Each row becomes its column texts joined by commas, for example
        // "Office,ftp.example,/up".
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < list->columnCount(); ++column)
                texts << list->topLevelItem(row)->text(column);
            rows << texts.join(",");
        }
        return rows;
    }
    void Select(const char* page, int row) {
        auto* list = Input<QTreeWidget>("lvList", page);
        list->setCurrentItem(list->topLevelItem(row));
    }
};

// Fills a dialog's line edits by their names.
void Fill(QDialog& dialog, const std::vector<std::pair<const char*, QString>>& fields) {
    for (const auto& [name, text] : fields)
        dialog.findChild<QLineEdit*>(name)->setText(text);
}

} // namespace

void OptionsDialogTest::SettingsAreStoredOnOkOnly() {
    Opened o;
    // A WaitXMinutes of 0 shows the wait box unchecked, with the spin box at 5.
    o.options.WaitXMinutes = 0;
    o.Open();
    QCOMPARE(o.dialog->windowTitle(), QString("Options"));
    QCOMPARE(o.Input<QListWidget>("tvNavigation")->count(), 5);
    QVERIFY(!o.Input<QCheckBox>("cbWaitAfterSystemStartUp")->isChecked());
    QCOMPARE(o.Input<QSpinBox>("rxWaitXMinutes")->value(), 5);
    o.Input<QLineEdit>("edtSMTPServer")->setText("127.0.0.1");
    o.Input<QCheckBox>("cbShowTimeStamp")->setChecked(true);
    // After reject, nothing typed reaches the options.
    o.dialog->reject();
    QCOMPARE(o.options.SMTPServer, std::string());
    QVERIFY(!o.options.ShowTimeStamp);

    o.Open(OptionsForm::kEmail);
    QCOMPARE(o.dialog->CurrentPage(), int(OptionsForm::kEmail));
    o.Input<QLineEdit>("edtSMTPServer")->setText("127.0.0.1");
    o.Input<QSpinBox>("edtSMTPPort")->setValue(2525);
    o.Input<QCheckBox>("cbShowTimeStamp")->setChecked(true);
    o.Input<QCheckBox>("cbWaitAfterSystemStartUp")->setChecked(true);
    o.Input<QSpinBox>("rxWaitXMinutes")->setValue(7);
    o.Input<QPushButton>("btnOk")->click();
    QCOMPARE(o.options.SMTPServer, std::string("127.0.0.1"));
    QCOMPARE(o.options.SMTPPort, int64_t(2525));
    // After Ok, every field set on the page is in the options. Minimize is expected to be set as
    // well.
    QVERIFY(o.options.ShowTimeStamp && o.options.Minimize);
    QCOMPARE(o.options.WaitXMinutes, int64_t(7));
    // Saved: the file holds them.
    TOptions again(o.folder, "ann", TheAutostartEntry());
    QCOMPARE(again.SMTPServer, std::string("127.0.0.1"));
    QCOMPARE(again.WaitXMinutes, int64_t(7));

    o.Open();
    o.Input<QCheckBox>("cbWaitAfterSystemStartUp")->setChecked(false);
    o.Input<QPushButton>("btnOk")->click();
    // Unchecking the wait box and pressing Ok stores 0, not the 7 still in the spin box.
    QCOMPARE(o.options.WaitXMinutes, int64_t(0));
}

void OptionsDialogTest::TurningOffTheStartAtLogonAsksWhileATaskRunsThen() {
    Opened o;
    o.options.WindowsStartup = true;
    for (const bool taskAtLogon : {false, true}) {
        o.Open();
        // The answer is fixed per pass. With no startup task, the click unchecks the box without
        // asking. With one, the question is asked and "No" keeps the box checked.
        o.dialog->AnyStartupTask = [&] { return taskAtLogon; };
        // Clears the last message text, so an empty text proves that nothing was asked in this
        // pass.
        MessageBox::Forget();
        MessageBox::SetNextAnswer(QMessageBox::No);
        auto* startup = o.Input<QCheckBox>("cbWindowsStartup");
        startup->click();
        QCOMPARE(startup->isChecked(), taskAtLogon);
        QCOMPARE(MessageBox::LastText().isEmpty(), !taskAtLogon);
        o.dialog->reject();
    }
    QVERIFY(MessageBox::LastText().startsWith("You have task(s) that are set to run"));
}

void OptionsDialogTest::ConnectionsAreWrittenAsTheyChange() {
    Opened o;
    const std::string file = o.folder + FtpConnections::kFileName;
    o.Open(OptionsForm::kFtpConnections);
    const char* page = "pageFtpConnections";
    QVERIFY(!o.Input<QPushButton>("btnEdit", page)->isEnabled());
    // "&Ok" names the first missing field and keeps the dialog open.
    QString refused;
    QStringList refusedLine;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        // Accept with an empty host is refused and the dialog stays open. The refusal text is kept
        // for the check below.
        Fill(dialog, {{"edtConnName", "Office"}, {"edtHost", ""}});
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        dialog.accept();
        if (dialog.result() != QDialog::Accepted)
            refused = MessageBox::LastText();
        // A "|" would break the file's line, a port beyond 65535 is none.
        for (const auto& [field, text] :
             {std::pair{"edtConnName", "Off|ice"}, std::pair{"edtPort", "99999"}}) {
            // Each bad value is tried on top of an otherwise valid entry, so only that field can
            // cause the refusal.
            Fill(dialog,
                 {{"edtConnName", "Office"}, {"edtHost", "ftp.example"}, {"edtPort", "2121"}});
            Fill(dialog, {{field, text}});
            MessageBox::SetNextAnswer(QMessageBox::Ok);
            dialog.accept();
            if (dialog.result() == QDialog::Accepted)
                qWarning("accepted %s", text);
            refusedLine << MessageBox::LastText();
        }
        Fill(dialog, {{"edtConnName", "Office"},
                      {"edtHost", "ftp.example"},
                      {"edtPort", "2121"},
                      {"edtRemDir", "/up"}});
        // The proxy, through its own dialog.
        dialog.findChild<QCheckBox*>("cbUseProxy")->setChecked(true);
        // The proxy dialog opens from inside the connection dialog, so its handler is primed
        // within the outer one.
        ModalRun::SetNextHandler([](QDialog& proxy) {
            Fill(proxy, {{"edtHost", "proxy.example"}, {"edtPort", "8080"}});
            proxy.findChild<QListWidget*>("lstConnMeth")->setCurrentRow(2);
            return true;
        });
        dialog.findChild<QPushButton*>("btnViewProxy")->click();
        return true;
    });
    o.Input<QPushButton>("btnAdd", page)->click();
    QCOMPARE(refused, QString("You must specify the connection's host!!!"));
    QCOMPARE(refusedLine.size(), 2);
    QVERIFY2(refusedLine[0].contains("holds \"|\""), qPrintable(refusedLine[0]));
    QVERIFY2(refusedLine[1].contains("1 to 65535"), qPrintable(refusedLine[1]));
    QCOMPARE(o.Rows(page), QStringList{"Office,ftp.example,/up"});
    // The file holds just the one connection's formatted line, ending in "\r\n".
    QCOMPARE(ReadFile(file), FtpConnections::FormatLine(FtpConnections::Load(file).at(0)) + "\r\n");
    TConnection saved = FtpConnections::Load(file).at(0);
    QCOMPARE(saved.ProxyHost, std::string("proxy.example"));
    QCOMPARE(saved.ProxyMeth, FtpConnections::ProxyMethods()[2]);
    // Editing it without the proxy writes the proxy's fields empty.
    o.Select(page, 0);
    ModalRun::SetNextHandler([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("cbUseProxy")->setChecked(false);
        return true;
    });
    o.Input<QPushButton>("btnEdit", page)->click();
    saved = FtpConnections::Load(file).at(0);
    // With the proxy turned off, its flag, host and port are written empty, while the port of the
    // connection itself stays.
    QVERIFY(!saved.SavProx && saved.ProxyHost.empty() && saved.ProxyPort == 0);
    QCOMPARE(saved.Port, int64_t(2121));
    // Cancel of the whole dialog keeps what was written.
    o.dialog->reject();
    o.Open(OptionsForm::kFtpConnections);
    QCOMPARE(o.Rows(page), QStringList{"Office,ftp.example,/up"});
    o.Select(page, 0);
    MessageBox::SetNextAnswer(QMessageBox::No);
    // "No" keeps the row. "Yes" removes it and leaves the file empty.
    o.Input<QPushButton>("btnDelete", page)->click();
    QCOMPARE(o.Rows(page).size(), 1);
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    o.Input<QPushButton>("btnDelete", page)->click();
    QCOMPARE(MessageBox::LastText(), QString("Are you sure?"));
    QVERIFY(o.Rows(page).isEmpty());
    QCOMPARE(ReadFile(file), std::string());
}

void OptionsDialogTest::MaskListsAreWrittenAsTheyChange() {
    Opened o;
    // museless.txt is the first list in the combo box and minclusion.txt the second. Rows show the
    // description and then the mask.
    SaveMaskList(o.folder + "museless.txt", {{"*.tmp", "Temporary"}});
    SaveMaskList(o.folder + "minclusion.txt", {{"*.doc", "Documents"}, {"*.xls", "Sheets"}});
    o.Open(OptionsForm::kMasks);
    const char* page = "pageMasks";
    QCOMPARE(o.Rows(page), QStringList{"Temporary,*.tmp"});
    o.Input<QComboBox>("cmbMaskList", page)->setCurrentIndex(1);
    QCOMPARE(o.Rows(page), (QStringList{"Documents,*.doc", "Sheets,*.xls"}));
    QString refused;
    ModalRun::SetNextHandler([&](QDialog& dialog) {
        // A "|" would split the entry in the file.
        Fill(dialog, {{"edtMask", "*.t|mp"}, {"edtDescription", "Slides"}});
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        // The mask holding "|" is refused and its message kept. The entry is then filled with a
        // valid mask, which the handler accepts.
        dialog.accept();
        refused = MessageBox::LastText();
        Fill(dialog, {{"edtMask", "*.ppt"}, {"edtDescription", "Slides"}});
        return true;
    });
    o.Input<QPushButton>("btnAdd", page)->click();
    QVERIFY2(refused.startsWith("The mask may not hold \"|\""), qPrintable(refused));
    // The added entry becomes the current row.
    QCOMPARE(o.Input<QTreeWidget>("lvList", page)->currentItem()->text(0), QString("Slides"));
    o.Select(page, 0);
    ModalRun::SetNextHandler([](QDialog& dialog) {
        Fill(dialog, {{"edtMask", "*.docx"}});
        return true;
    });
    o.Input<QPushButton>("btnEdit", page)->click();
    // Row 2 is the "Slides" entry added above. Once it is deleted, the current row moves to
    // "Sheets".
    o.Select(page, 2);
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    o.Input<QPushButton>("btnDelete", page)->click();
    QCOMPARE(MessageBox::LastText(), QString("Remove this mask?"));
    QCOMPARE(o.Input<QTreeWidget>("lvList", page)->currentItem()->text(0), QString("Sheets"));
    // Each line is the mask, "|", then the description. The edit to "*.docx" is kept and "Slides"
    // is gone.
    QCOMPARE(ReadFile(o.folder + "minclusion.txt"),
             std::string("*.docx|Documents\r\n*.xls|Sheets\r\n"));
    // Changes to one list leave the other list's file as it was.
    QCOMPARE(LoadMaskList(o.folder + "museless.txt").size(), size_t(1));
}

KELVO_UI_TEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"
