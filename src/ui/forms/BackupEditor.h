#pragma once

#include "forms/DestinationPage.h"
#include "forms/SourcePage.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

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
class BackupEditor : public QDialog {
    Q_OBJECT
public:
    BackupEditor(KBT& task, BackupEditorSetup setup, QWidget* parent = nullptr);

    EditorPage* Page(const QString& id) const;
    int CurrentPage() const;
    // "Start backup now" ended the editor: the caller runs the task once saved.
    bool StartNow() const { return startNow_; }
    void reject() override;
    void done(int result) override;

private:
    void AddPage(int index, EditorPage* page);
    void ShowAll();
    bool Leave(int position);
    bool Problem(const std::string& field, const std::string& message, bool warning);
    void TurnTo(int position);
    void Back();
    void Next();
    void Save();
    QWidget* SummaryPanel();
    QWidget* Buttons();

    KBT& task_;
    BackupEditorSetup setup_;
    struct Placed {
        int Index; // the page's number, as the core's checks count them
        EditorPage* Page;
    };
    std::vector<Placed> pages_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    void ShowSize();
    void Help();

    SourcePage* source_ = nullptr;
    QLabel *name_, *destination_, *compression_, *security_, *type_, *dataSize_, *items_;
    QPushButton *back_ = nullptr, *next_ = nullptr, *save_ = nullptr, *runNow_ = nullptr;
    bool saved_ = false, startNowChosen_ = false, startNow_ = false;
};

} // namespace kelvo::ui
