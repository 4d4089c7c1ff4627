/*
 * Declares the Events page. rows_ holds the three notification rows and programs_ the two
 * run-program groups, each group pairing its widgets with the TmGeneral members it edits.
 */
#pragma once

#include "forms/EditorPage.h"
#include "task/TmGeneral.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace kelvo::ui {

// The synchronization's "Events": how errors, warnings and the summary
// are told, and the programs run before and after.
class SyncEventsPage : public EditorPage {
    Q_OBJECT
public:
    SyncEventsPage(KBT& task, QWidget* parent);
    QString Id() const override { return "events"; }
    QString Caption() const override { return "Events"; }
    QWidget* WidgetFor(const std::string& field) override;

protected:
    void Show() override;

private:
    struct Row {
        QComboBox* Show;
        QCheckBox *Play, *Email;
    };
    // Stored and Waits are set in the constructor; Group, Path and Wait by AddProgram.
    struct Program {
        QGroupBox* Group;
        QLineEdit* Path;
        QCheckBox* Wait;
        // The program path member, for example StartRunPath or EndRunPath.
        std::string TmGeneral::*Stored;
        bool TmGeneral::*Waits;
    };
    void AddRow(size_t row, const char* caption, const char* name);
    QGroupBox* AddProgram(Program& program, const char* caption, const char* prefix);
    void Browse(Program& program);

    std::array<Row, 3> rows_{};
    std::array<Program, 2> programs_{};
};

} // namespace kelvo::ui
