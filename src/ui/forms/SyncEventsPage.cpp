/*
 * Builds the synchronization's Events page: three notification rows (error, warning, summary),
 * each a combo box and two check boxes, and two checkable groups for the programs run before and
 * after the task. Every widget writes straight into task_.FGeneral through member pointers, from
 * kRows for the rows and from each Program for the programs, and then calls Stored(). Show() reads
 * the same members back into the widgets. A program path is set only through Browse's file dialog
 * and is cleared by unchecking its group.
 */
#include "forms/SyncEventsPage.h"

#include "dialogs/FileDialog.h"
#include "log/MessageTable.h"
#include "program/QtText.h"
#include "sync/SyncEditor.h"
#include "task/KBT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// One row's three TmGeneral members as member pointers, so a single set of handlers serves every
// row.
struct RowFields {
    std::string TmGeneral::*Show;
    bool TmGeneral::*Play;
    bool TmGeneral::*Email;
};
// Indexed like rows_ and the constructor's captions and names: 0 error, 1 warning, 2 summary.
// Reordering one of these arrays without the others ties a widget to another row's field.
constexpr RowFields kRows[] = {
    {&TmGeneral::OnErrorShow, &TmGeneral::OnErrorPlay, &TmGeneral::OnErrorEmail},
    {&TmGeneral::OnWarningShow, &TmGeneral::OnWarningPlay, &TmGeneral::OnWarningEmail},
    {&TmGeneral::OnSummaryShow, &TmGeneral::OnSummaryPlay, &TmGeneral::OnSummaryEmail}};

} // namespace

SyncEventsPage::SyncEventsPage(KBT& task, QWidget* parent) : EditorPage(task, parent) {
    auto* layout = new QVBoxLayout(this);
    const char* const captions[] = {"On error", "On warning", "On summary"};
    const char* const names[] = {"Error", "Warning", "Summary"};
    // The count 3 matches rows_, kRows and both caption arrays.
    for (size_t row = 0; row < 3; ++row) {
        AddRow(row, captions[row], names[row]);
        auto* group = new QGroupBox(captions[row], this);
        auto* line = new QHBoxLayout(group);
        line->addWidget(rows_[row].Show);
        line->addWidget(rows_[row].Play);
        line->addWidget(rows_[row].Email);
        line->addStretch();
        layout->addWidget(group);
    }
    // The three widget pointers stay null until AddProgram fills them; the two member pointers
    // choose which TmGeneral path and wait flag this group edits.
    programs_[0] = {nullptr, nullptr, nullptr, &TmGeneral::StartRunPath, &TmGeneral::StartRunWait};
    programs_[1] = {nullptr, nullptr, nullptr, &TmGeneral::EndRunPath, &TmGeneral::EndRunWait};
    layout->addWidget(AddProgram(programs_[0], "Run before task starts", "Start"));
    layout->addWidget(AddProgram(programs_[1], "Run after task ends", "End"));
    layout->addStretch();
}

// Object names are built from name, so "Error" gives "cbErrorShow", "cbErrorPlay" and
// "cbErrorEmail".
void SyncEventsPage::AddRow(size_t index, const char* caption, const char* name) {
    Row& row = rows_[index];
    row.Show = new QComboBox(this);
    row.Show->setObjectName(QString("cb%1Show").arg(name));
    row.Show->setAccessibleName(caption);
    // Entries come in ShowEntries() order. ShowValueOf turns a chosen index back into the stored
    // string, and Show() uses ShowEntryOf for the other direction.
    for (const std::string& entry : SyncEditor::ShowEntries())
        row.Show->addItem(Q(entry));
    row.Play = new QCheckBox("Play sound", this);
    row.Play->setObjectName(QString("cb%1Play").arg(name));
    row.Email = new QCheckBox("Send e-mail", this);
    row.Email->setObjectName(QString("cb%1Email").arg(name));
    // The lambdas take this copy by value, so each handler keeps its own row's member pointers.
    const RowFields fields = kRows[index];
    // activated and clicked fire only on user action, not on the setCurrentIndex and setChecked
    // calls in Show(), so showing the task never writes it back.
    connect(row.Show, &QComboBox::activated, this, [this, fields](int entry) {
        task_.FGeneral.*fields.Show = SyncEditor::ShowValueOf(entry);
        Stored();
    });
    connect(row.Play, &QCheckBox::clicked, this, [this, fields](bool on) {
        task_.FGeneral.*fields.Play = on;
        Stored();
    });
    connect(row.Email, &QCheckBox::clicked, this, [this, fields](bool on) {
        task_.FGeneral.*fields.Email = on;
        Stored();
    });
}

// Checking the group asks for the program; unchecking forgets it.
QGroupBox* SyncEventsPage::AddProgram(Program& program, const char* caption, const char* prefix) {
    // The group box's own check is the switch for the program; its clicked handler below acts on
    // it.
    program.Group = new QGroupBox(caption, this);
    program.Group->setObjectName(QString("gb%1Run").arg(prefix));
    program.Group->setCheckable(true);
    program.Path = new QLineEdit(program.Group);
    program.Path->setObjectName(QString("edt%1Run").arg(prefix));
    program.Path->setReadOnly(true);
    auto* browse = new QPushButton("..", program.Group);
    browse->setObjectName(QString("btn%1RunBrowse").arg(prefix));
    program.Wait = new QCheckBox("Wait until ends", program.Group);
    program.Wait->setObjectName(QString("cb%1RunWait").arg(prefix));
    auto* line = new QHBoxLayout(program.Group);
    line->addWidget(program.Path, 1);
    line->addWidget(browse);
    line->addWidget(program.Wait);
    // Points into programs_, a member array that never moves, so the pointer stays valid for the
    // page's life.
    Program* shown = &program;
    connect(program.Group, &QGroupBox::clicked, this, [this, shown](bool on) {
        // Checking stores nothing by itself; Browse stores a path, and on a cancelled dialog its
        // Show() call unchecks the group again.
        if (on) {
            Browse(*shown);
            return;
        }
        // Only the path is cleared; the wait flag keeps its value.
        task_.FGeneral.*shown->Stored = {};
        Stored();
    });
    connect(browse, &QPushButton::clicked, this, [this, shown] { Browse(*shown); });
    connect(program.Wait, &QCheckBox::clicked, this, [this, shown](bool on) {
        task_.FGeneral.*shown->Waits = on;
        Stored();
    });
    return program.Group;
}

// The dialog's filter "(*)" accepts any file. An empty result (a cancelled dialog) leaves the task
// as it was.
void SyncEventsPage::Browse(Program& program) {
    const QString file = FileDialog::OpenFileName(this, Q(Msg("_ExecutableFiles")),
                                                  Q(Msg("_ExecutableFiles")) + " (*)");
    // The path and the current Wait box are stored together, so a box ticked before choosing the
    // program is kept.
    if (!file.isEmpty()) {
        task_.FGeneral.*program.Stored = S(file);
        task_.FGeneral.*program.Waits = program.Wait->isChecked();
    }
    Stored();
    // A box checked without a program chosen shows none.
    Show();
}

// Sets every widget from task_.FGeneral; none of these setters emits the signals connected above.
void SyncEventsPage::Show() {
    const TmGeneral& general = task_.FGeneral;
    for (size_t index = 0; index < 3; ++index) {
        const RowFields fields = kRows[index];
        rows_[index].Show->setCurrentIndex(SyncEditor::ShowEntryOf(general.*fields.Show));
        rows_[index].Play->setChecked(general.*fields.Play);
        rows_[index].Email->setChecked(general.*fields.Email);
    }
    for (Program& program : programs_) {
        const std::string& path = general.*program.Stored;
        // The group is checked exactly when a path is stored: an empty path gives an unchecked
        // group.
        program.Group->setChecked(!path.empty());
        program.Path->setText(Q(path));
        program.Wait->setChecked(general.*program.Waits);
    }
}

// Only the two program paths have a widget; any other field name gets nullptr.
QWidget* SyncEventsPage::WidgetFor(const std::string& field) {
    if (field == "StartRunPath")
        return programs_[0].Path;
    if (field == "EndRunPath")
        return programs_[1].Path;
    return nullptr;
}

} // namespace kelvo::ui
