#pragma once

#include "forms/DestinationPage.h"
#include "forms/EditorWindow.h"
#include "forms/SourcePage.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace kelvo {
class KBT;
class TOptions;
} // namespace kelvo

namespace kelvo::ui {

class EditorPage;

// What the backup editor is opened with.
struct BackupEditorSetup {
    bool Wizard = false;   // a new task: Back, Next and Finish instead of Save
    bool Existing = false; // the main window's edit flag: "Start backup now"
    TOptions* Options = nullptr;
    std::vector<std::string> OtherNames; // the other tasks' names
    std::vector<const KBT*> OtherTasks;
    DestinationSetup Destination;
    SourceSetup Source;
    // The options dialog at a page: a mail wanted without a mail server.
    std::function<void(int page)> OpenOptions;
};

// "Backup Properties": the pages over the task being edited, the summary
// beside them, and the checks of the core when the user leaves a page or
// saves: a fault turns to the page of its setting and focuses it. The
// caller keeps the task when the editor ends with OK and reads it again
// from its file otherwise.
class BackupEditor : public EditorWindow {
    Q_OBJECT
public:
    BackupEditor(KBT& task, BackupEditorSetup setup, QWidget* parent = nullptr);

    // "Start backup now" ended the editor: the caller runs the task once saved.
    bool StartNow() const { return startNow_; }
    void reject() override;
    void done(int result) override;

protected:
    bool Leave(int position) override;
    void Finish() override { Save(); }
    void ShowAll() override;

private:
    bool Fault(const std::string& field, const std::string& message, bool warning);
    void Save();
    QWidget* SummaryPanel();
    QWidget* Buttons();

    KBT& task_;
    BackupEditorSetup setup_;
    void ShowSize();
    void Help();

    SourcePage* source_ = nullptr;
    QLabel *name_, *destination_, *compression_, *security_, *type_, *dataSize_, *items_;
    QPushButton *save_ = nullptr, *runNow_ = nullptr;
    bool saved_ = false, startNowChosen_ = false, startNow_ = false;
};

} // namespace kelvo::ui
