/*
 * Builds the decrypt dialog and runs one decryption at a time on a worker thread. Decrypt copies
 * the fields into a request, then starts the worker and a 100 ms timer. The worker writes progress
 * and a done flag into atomics; Poll, on the window thread, shows the percentage and, once done,
 * joins the worker and hands the outcome to Ended. While the worker runs, Cancel and closing only
 * set stop_, which the progress callback turns into a stop, and the window closes through Ended. A
 * question from the core is answered on the window thread while the worker waits.
 */
#include "restoring/DecryptDialog.h"

#include "app/HelpTopics.h"
#include "bridge/WindowThread.h"
#include "desktop/HelpKey.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "program/QtText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// The field takes the spare width; the button keeps its own size.
QHBoxLayout* Row(QLineEdit* field, QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(button);
    return row;
}

} // namespace

DecryptDialog::DecryptDialog(const QString& input, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Decrypt archive file");
    setObjectName("TfrmDecrypt");
    input_ = new QLineEdit(input, this);
    input_->setObjectName("edtInput");
    output_ = new QLineEdit(this);
    output_->setObjectName("edtOutput");
    password_ = new QLineEdit(this);
    password_->setObjectName("edtPassword");
    // Hidden by default; the checkable "*" button switches the echo mode.
    password_->setEchoMode(QLineEdit::Password);
    browseInput_ = Button(this, "btnBrowseInput", "Browse");
    browseOutput_ = Button(this, "btnBrowseOutput", "Browse");
    showPassword_ = Button(this, "btnShowPassword", "*");
    showPassword_->setCheckable(true);
    showPassword_->setToolTip("Show or hide the password");
    connect(showPassword_, &QPushButton::toggled, this, [this](bool shown) {
        password_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(browseInput_, &QPushButton::clicked, this, [this] {
        const QString file = FileDialog::OpenFileName(
            this, "Open", "Kelvo Backup Encrypted Archive (*.kbc *.KBC);;All files (*)");
        if (!file.isEmpty())
            input_->setText(file);
    });
    connect(browseOutput_, &QPushButton::clicked, this, [this] {
        const QString folder = FileDialog::ExistingFolder(this, "Output Folder");
        if (!folder.isEmpty())
            output_->setText(folder);
    });
    auto* form = new QFormLayout;
    form->addRow("Please select the encrypted archive:", Row(input_, browseInput_));
    form->addRow("Output Folder:", Row(output_, browseOutput_));
    form->addRow("Enter Password:", Row(password_, showPassword_));
    bar_ = new QProgressBar(this);
    bar_->setObjectName("pbDecrypt");
    // The bar shows whole percent, from 0 to 100.
    bar_->setRange(0, 100);
    bar_->hide();
    status_ = new QLabel(this);
    status_->setObjectName("lblStatus");
    decrypt_ = Button(this, "btnDecrypt", "Decrypt");
    decrypt_->setDefault(true);
    auto* cancel = Button(this, "btnCancel", "Cancel");
    connect(decrypt_, &QPushButton::clicked, this, &DecryptDialog::Decrypt);
    connect(cancel, &QPushButton::clicked, this, &DecryptDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(decrypt_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    timer_ = new QTimer(this);
    // Progress is read from the atomics every 100 ms.
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &DecryptDialog::Poll);
    AddHelpKey(*this, help::kDecryptArchive);
    resize(560, sizeHint().height());
}

DecryptDialog::~DecryptDialog() {
    // With stop_ set, the next progress callback returns false and asks the core to stop.
    stop_ = true;
    // The worker may be asking a question on this thread: keep it turning.
    while (worker_.joinable() && !done_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Reached once done_ is set or when no worker was started, so the join waits at most for the
    // thread's last steps.
    if (worker_.joinable())
        worker_.join();
}

// The checks, the question and the decryption are the core's; it runs off
// the window thread, asking its question on it.
void DecryptDialog::Decrypt() {
    // A second click during a run is ignored; Decrypting stays true from the thread's start until
    // Poll joins it.
    if (Decrypting())
        return;
    // The fields are copied to strings here, so the worker never touches the widgets.
    const DecryptRequest request{S(input_->text()), S(output_->text()), S(password_->text())};
    stop_ = false;
    done_ = false;
    // Zeroed so that Poll shows nothing until the core reports a total.
    doneBytes_ = totalBytes_ = 0;
    SetBusy(true);
    // The worker captures its own copy of the request. It writes outcome_ before setting done_, so
    // Poll reads outcome_ only after it sees done_.
    worker_ = std::thread([this, request] {
        outcome_ = DecryptArchiveFile(
            request,
            [this](const std::string& question) {
                // The worker waits here until the question is answered on the window thread; No is
                // the default button, and only Yes gives true.
                return OnWindowThread(this, [&] {
                    return MessageBox::Ask(this, QMessageBox::Question, windowTitle(), Q(question),
                                           QMessageBox::Yes | QMessageBox::No,
                                           QMessageBox::No) == QMessageBox::Yes;
                });
            },
            [this](uint64_t done, uint64_t total) {
                doneBytes_ = done;
                totalBytes_ = total;
                // Returning false is how Cancel and closing reach the core.
                return !stop_;
            });
        done_ = true;
    });
    timer_->start();
}

void DecryptDialog::Poll() {
    const uint64_t total = totalBytes_;
    if (total > 0) {
        // Multiplied before dividing to keep the precision: 3,000 of 12,000 bytes gives 300,000 /
        // 12,000 = 25. A total of zero is skipped above, so there is no division by zero.
        const int percent = static_cast<int>(doneBytes_ * 100 / total);
        bar_->setValue(percent);
        status_->setText("Decrypting archive ... " + QString::number(percent) + " %");
    }
    if (!done_)
        return;
    timer_->stop();
    // After this join worker_ is no longer joinable, so Decrypting is already false when Ended
    // runs and may close the window.
    worker_.join();
    SetBusy(false);
    Ended(outcome_);
}

// "File decrypted!" closes the window; anything else is told and the
// fields stay as they were, the one at fault focused.
void DecryptDialog::Ended(const DecryptOutcome& outcome) {
    status_->clear();
    if (outcome.Decrypted) {
        MessageBox::Inform(this, windowTitle(), Q(outcome.Message));
        QDialog::accept();
        return;
    }
    // A cancelled run closes the window without a message, whatever text the outcome holds.
    if (stop_) {
        QDialog::reject();
        return;
    }
    if (outcome.Message.empty()) // the existing ZIP is kept, as answered
        return;
    MessageBox::Warn(this, windowTitle(), Q(outcome.Message));
    // Only "output" and "password" move the focus; any other value leaves it where it is.
    if (outcome.Focus == "output")
        output_->setFocus();
    else if (outcome.Focus == "password")
        password_->setFocus();
}

void DecryptDialog::SetBusy(bool busy) {
    // Every input and the Decrypt button are disabled during a run; Cancel stays usable so the run
    // can be stopped.
    for (QWidget* input : std::initializer_list<QWidget*>{input_, output_, password_, browseInput_,
                                                          browseOutput_, showPassword_, decrypt_})
        input->setEnabled(!busy);
    bar_->setVisible(busy);
    // Reset so that every run's bar starts from zero.
    bar_->setValue(0);
}

// While it decrypts, Cancel and closing stop it (nothing half-made stays);
// the window closes when it has stopped.
void DecryptDialog::reject() {
    // During a run Cancel only asks the worker to stop; the window closes later, in Ended.
    if (Decrypting()) {
        stop_ = true;
        return;
    }
    QDialog::reject();
}

void DecryptDialog::closeEvent(QCloseEvent* event) {
    // During a run the close is refused; once stopped, Ended rejects the dialog and so closes it.
    if (Decrypting()) {
        stop_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kelvo::ui
