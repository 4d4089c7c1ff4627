/*
 * Answers a run's questions and shows its progress in the desktop's task window. Questions go
 * through OnWindowThread onto the thread of the window's widget, and the run waits there until
 * they are answered. Status updates are coalesced, so at most one queued ApplyStatus is pending at
 * a time. Run ends, notifications and command updates are posted without waiting. Each question is
 * shown over the active modal dialog when one is open.
 */
#include "bridge/GuiRunHost.h"

#include "bridge/RunWindow.h"
#include "bridge/WindowThread.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "dialogs/PasswordPrompt.h"
#include "engine/Backup.h"
#include "log/MessageTable.h"
#include "program/QtText.h"
#include "restoring/IdentitiesDialog.h"

#include <QApplication>

namespace kelvo::ui {

namespace {

QString AppName() {
    return Q(Msg("AppName"));
}

} // namespace

// parent_ is the receiver whose thread OnWindowThread runs questions on, and it also receives the
// posted calls.
GuiRunHost::GuiRunHost(RunWindow& window) : window_(window), parent_(window.QuestionParent()) {}

// A question goes over the window the user is in: a modal one (the restore
// window) when open, else the task window.
QWidget* GuiRunHost::Over() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : parent_;
}

void GuiRunHost::ShowStatus(TBackup& entry, const std::string& text, int code) {
    // Only the newest status is kept, and a new queued call is posted only after ApplyStatus has
    // taken the previous status.
    std::lock_guard guard(lock_);
    status_ = {&entry, text, code};
    if (statusPosted_)
        return; // the posted call shows the newest status
    statusPosted_ = true;
    QMetaObject::invokeMethod(this, &GuiRunHost::ApplyStatus, Qt::QueuedConnection);
}

void GuiRunHost::ApplyStatus() {
    Status status;
    {
        std::lock_guard guard(lock_);
        status = status_;
        statusPosted_ = false;
    }
    window_.ShowStatus(status.Entry, Q(status.Text), status.Code);
}

void GuiRunHost::RepaintRow(TBackup& entry) {
    // This goes straight to the window on the caller's thread and is not posted.
    window_.MarkRow(entry);
}

void GuiRunHost::EntryCurrent(TBackup& entry, const TFD&) {
    window_.MarkRow(entry);
}

std::optional<std::string> GuiRunHost::AskPassword(TBackup&, PasswordKind kind,
                                                   const std::string&) {
    // The prompt has no Cancel: an empty answer is an empty password.
    return OnWindowThread(parent_, [&] {
        // The run waits until the prompt closes; the optional returned here always holds a value.
        return std::optional<std::string>(S(PasswordPrompt::Ask(Q(PasswordCaption(kind)), Over())));
    });
}

bool GuiRunHost::AskToClose(TBackup&, const std::string& application) {
    return OnWindowThread(parent_, [&] {
        // Only Retry returns true.
        return MessageBox::Ask(Over(), QMessageBox::Question, AppName(),
                               Q(application) + " is running, please close before continue!",
                               QMessageBox::Ok | QMessageBox::Retry,
                               QMessageBox::Ok) == QMessageBox::Retry;
    });
}

void GuiRunHost::ShowMessage(TBackup&, const std::string& text) {
    OnWindowThread(parent_, [&] { MessageBox::Inform(Over(), AppName(), Q(text)); });
}

OverwriteAnswer GuiRunHost::AskOverwrite(TBackup&, const std::string& target) {
    const auto answer = OnWindowThread(parent_, [&] {
        return MessageBox::Ask(Over(), QMessageBox::Question, AppName(),
                               "Destination file " + Q(target) + " already exists. Overwrite?",
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel |
                                   QMessageBox::NoToAll | QMessageBox::YesToAll,
                               QMessageBox::No);
    });
    // No and any answer not listed here map to OverwriteAnswer::No.
    switch (answer) {
    case QMessageBox::Yes:
        return OverwriteAnswer::Yes;
    case QMessageBox::YesToAll:
        return OverwriteAnswer::YesToAll;
    case QMessageBox::NoToAll:
        return OverwriteAnswer::NoToAll;
    case QMessageBox::Cancel:
        return OverwriteAnswer::Cancel;
    default:
        return OverwriteAnswer::No;
    }
}

RetryAnswer GuiRunHost::AskRetry(TBackup&, const std::string& target, const std::string& reason) {
    const auto answer = OnWindowThread(parent_, [&] {
        return MessageBox::Ask(
            Over(), QMessageBox::Warning, AppName(),
            "Cannot write destination file " + Q(target) + " . Retry?\n\n" + Q(reason),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    });
    if (answer == QMessageBox::Yes)
        return RetryAnswer::Yes;
    // Any answer other than Yes or Cancel counts as No.
    return answer == QMessageBox::Cancel ? RetryAnswer::Cancel : RetryAnswer::No;
}

bool GuiRunHost::ConfirmSessionEnd(TBackup&, const SessionEndNotice& notice) {
    return OnWindowThread(parent_, [&] {
        return MessageBox::AskWithTimeout(Over(), AppName(), Q(notice.Text), notice.Seconds);
    });
}

// The identities view, on the window thread while the run waits; Cancel
// hands over nothing (the mail client's data is then not restored).
IdentityMapping GuiRunHost::MapIdentities(TBackup&, const std::vector<MailIdentity>& stored,
                                          const std::vector<MailIdentity>& machine) {
    return OnWindowThread(parent_, [&] {
        IdentitiesDialog dialog(IdentityView(stored, machine), Over());
        return ModalRun::Exec(dialog) ? dialog.Mapping() : IdentityMapping{};
    });
}

void GuiRunHost::RunEnded(TBackup& entry, const ReportOutcome&) {
    // Posted without waiting, with entry captured by reference, so the entry must still exist when
    // the call runs on the window's thread.
    QMetaObject::invokeMethod(
        parent_, [this, &entry] { window_.RunEnded(entry); }, Qt::QueuedConnection);
}

void GuiRunHost::Notify(TBackup&, const RunNotification& notification) {
    // The notification is copied into the call, because the caller's object may be gone before the
    // call runs.
    QMetaObject::invokeMethod(
        parent_, [this, notification] { window_.Notify(notification); }, Qt::QueuedConnection);
}

bool GuiRunHost::AskForDisc(TBackup&, const std::string& text) {
    // Retry is the default button and the only answer that returns true.
    return OnWindowThread(parent_, [&] {
        return MessageBox::Ask(Over(), QMessageBox::Warning, AppName(), Q(text),
                               QMessageBox::Retry | QMessageBox::Cancel,
                               QMessageBox::Retry) == QMessageBox::Retry;
    });
}

void GuiRunHost::NextDisc(TBackup&, const std::string& text) {
    OnWindowThread(parent_, [&] { MessageBox::Inform(Over(), AppName(), Q(text)); });
}

void GuiRunHost::PassFinished(TBackup& entry) {
    // The row is marked at once, and the commands are updated later on the window's thread, so the
    // run does not wait for them.
    window_.MarkRow(entry);
    QMetaObject::invokeMethod(
        parent_, [this] { window_.UpdateCommands(); }, Qt::QueuedConnection);
}

} // namespace kelvo::ui
