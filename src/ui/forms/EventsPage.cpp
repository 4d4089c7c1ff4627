/*
 * Builds the page for the programs run before and after the task, the shut down and log off
 * choices, and three notification rows. Each input writes into task_.FGeneral, directly or through
 * BackupForm's setters, then calls Stored. Each notification row also keeps the main box's state
 * in the page, because the task sees a row as on only through its sub boxes. Show reads everything
 * back and enables a row's sub boxes only while its main box is checked.
 */
#include "forms/EventsPage.h"

#include "dialogs/FileDialog.h"
#include "editors/BackupForm.h"
#include "program/QtText.h"
#include "task/KBT.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

QCheckBox* Box(QWidget* parent, const QString& name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

EventsPage::EventsPage(KBT& task, QWidget* parent) : EditorPage(task, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgramsBox());
    layout->addWidget(NotificationsBox());
    layout->addStretch();
}

QWidget* EventsPage::ProgramsBox() {
    auto* group = new QGroupBox("Programs", this);
    auto* grid = new QGridLayout(group);
    // One entry per program row: object names, the page members to fill, and pointers to the
    // TmGeneral path and wait flag, so that one loop builds and wires both rows.
    const struct {
        const char *label, *field, *browse, *wait;
        QLineEdit** edit;
        QCheckBox** waits;
        std::string TmGeneral::*path;
        bool TmGeneral::*waitFlag;
    } programs[] = {{"Run before task starts:", "edtStartRun", "btnStartRunBrowse",
                     "cbStartRunWait", &startRun_, &startWait_, &TmGeneral::StartRunPath,
                     &TmGeneral::StartRunWait},
                    {"Run after task ends:", "edtEndRun", "btnEndRunBrowse", "cbEndRunWait",
                     &endRun_, &endWait_, &TmGeneral::EndRunPath, &TmGeneral::EndRunWait}};
    int line = 0;
    for (const auto& program : programs) {
        auto* edit = *program.edit = new QLineEdit(group);
        edit->setObjectName(program.field);
        auto* browse = new QPushButton("Browse", group);
        browse->setObjectName(program.browse);
        auto* wait = *program.waits = Box(group, program.wait, "Wait for the applications to end");
        grid->addWidget(new QLabel(program.label, group), line, 0, 1, 2);
        grid->addWidget(edit, line + 1, 0);
        grid->addWidget(browse, line + 1, 1);
        grid->addWidget(wait, line + 2, 0, 1, 2);
        // Each program takes three grid lines: the label, then the edit beside Browse, then the
        // wait box.
        line += 3;
        connect(edit, &QLineEdit::textEdited, this,
                [this, path = program.path](const QString& text) {
                    task_.FGeneral.*path = S(text);
                    Stored();
                });
        connect(wait, &QCheckBox::toggled, this, [this, flag = program.waitFlag](bool on) {
            if (Loading())
                return;
            task_.FGeneral.*flag = on;
            Stored();
        });
        connect(browse, &QPushButton::clicked, this, [this, edit] { Browse(edit); });
    }
    shutDown_ = Box(group, "chkShutdownComputer", "Shutdown computer after task ends");
    logOff_ = Box(group, "chkLogOffComputer", "Log off computer after task ends");
    grid->addWidget(shutDown_, line, 0, 1, 2);
    grid->addWidget(logOff_, line + 1, 0, 1, 2);
    // Both go through BackupForm's setters, and Show reads both boxes back from the task
    // afterwards.
    connect(shutDown_, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading())
            return;
        BackupForm::SetShutDown(task_, on);
        Stored();
    });
    connect(logOff_, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading())
            return;
        BackupForm::SetLogOff(task_, on);
        Stored();
    });
    return group;
}

QWidget* EventsPage::NotificationsBox() {
    auto* group = new QGroupBox("Notifications", this);
    auto* grid = new QGridLayout(group);
    grid->setColumnMinimumWidth(0, 16);
    const struct {
        const char *name, *prefix, *text;
    } rows[] = {
        {"checkNotifyOnErrors", "errors", "Notify on Errors  (that halt the backup process)"},
        {"checkNotifyOnWarnings", "warnings", "Notify on Warnings  (that don't stop backup task)"},
        {"checkNotifyOnSummary", "summary", "Notify on Summary  (after backup completion)"}};
    const char* const boxes[] = {"ShowWindow", "PlaySound", "SendEmail"};
    const char* const captions[] = {"Show window", "Play sound", "Send email"};
    // Three rows of three sub boxes. Object names join the row's prefix and the box's name, for
    // example "errors" and "ShowWindow" give "errorsShowWindow".
    for (int row = 0; row < 3; ++row) {
        NotificationRow& r = rows_[static_cast<size_t>(row)];
        r.On = Box(group, rows[row].name, rows[row].text);
        grid->addWidget(r.On, row * 2, 0, 1, 4);
        // The row's position is used as its BackupForm::Row, and a sub box's position as its
        // BackupForm::Box.
        const auto which = static_cast<BackupForm::Row>(row);
        for (int box = 0; box < 3; ++box) {
            QCheckBox* check = r.Boxes[static_cast<size_t>(box)] =
                Box(group, QString(rows[row].prefix) + boxes[box], captions[box]);
            // Sub boxes take columns 1 to 3 on the line below; column 0, at least 16 pixels wide,
            // indents them.
            grid->addWidget(check, row * 2 + 1, box + 1); // below the main box, indented
            connect(check, &QCheckBox::toggled, this, [this, which, box](bool on) {
                if (Loading())
                    return;
                BackupForm::SetNotificationBox(task_, which, static_cast<BackupForm::Box>(box), on);
                Stored();
            });
        }
        connect(r.On, &QCheckBox::toggled, this, [this, which, row](bool on) {
            if (Loading())
                return;
            // The page remembers the user's choice before the task is set, so unchecking can turn
            // the row off in Show.
            rows_[static_cast<size_t>(row)].Checked = on;
            BackupForm::SetNotification(task_, which, on);
            Stored();
            Load(); // the boxes follow the main box even when the task did not change
        });
    }
    return group;
}

// Cancelling leaves the field alone. setText does not emit textEdited, so the signal is emitted by
// hand and the edit's own handler stores the path.
void EventsPage::Browse(QLineEdit* field) {
    const QString chosen = FileDialog::OpenFileName(this, "Browse", "Executable Files (*)");
    if (chosen.isEmpty())
        return;
    field->setText(chosen);
    Q_EMIT field->textEdited(chosen);
}

void EventsPage::Show() {
    const TmGeneral& general = task_.FGeneral;
    if (startRun_->text() != Q(general.StartRunPath))
        startRun_->setText(Q(general.StartRunPath));
    if (endRun_->text() != Q(general.EndRunPath))
        endRun_->setText(Q(general.EndRunPath));
    startWait_->setChecked(general.StartRunWait);
    endWait_->setChecked(general.EndRunWait);
    shutDown_->setChecked(general.ShutDown);
    logOff_->setChecked(general.LogOff);
    for (int row = 0; row < 3; ++row) {
        NotificationRow& r = rows_[static_cast<size_t>(row)];
        const BackupForm::NotificationView view =
            BackupForm::NotificationOf(task_, static_cast<BackupForm::Row>(row));
        // Once the user has checked a row it stays checked in the page even while the task shows
        // it off. For example, checking errors with no sub box yet keeps the main box checked and
        // its sub boxes enabled.
        r.Checked = r.Checked || view.On;
        r.On->setChecked(r.Checked);
        const bool checked[] = {view.Show, view.Play, view.Email};
        const bool locked[] = {view.ShowLocked, view.PlayLocked, view.EmailLocked};
        for (size_t box = 0; box < 3; ++box) {
            r.Boxes[box]->setChecked(checked[box]);
            // A sub box can be changed only while its row is on and the task does not lock it.
            r.Boxes[box]->setEnabled(r.Checked && !locked[box]);
        }
    }
}

// Maps the core's check keys to inputs; "OnSummary-show.email" is the summary row's mail box.
QWidget* EventsPage::WidgetFor(const std::string& field) {
    if (field == "OnSummary-show.email")
        return rows_[2].Boxes[2];
    if (field == "StartRunPath")
        return startRun_;
    if (field == "EndRunPath")
        return endRun_;
    return nullptr;
}

} // namespace kelvo::ui
