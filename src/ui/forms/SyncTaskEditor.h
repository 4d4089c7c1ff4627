#pragma once

#include "forms/EditorWindow.h"
#include "forms/SyncFoldersPage.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {
class KBT;
}

namespace kelvo::ui {

// What the synchronization editor is opened with.
struct SyncEditorSetup {
    bool Wizard = false;
    std::vector<std::string> TaskNames;    // every task's name
    std::optional<std::string> EditedName; // the task edited, skipped by the name test
    SyncFoldersSetup Folders;
};

// "Synchronize Properties": the five pages of a synchronization. A page is
// checked when it is left and when the editor ends with "Ok"; then the
// name against the other tasks'. "Close" ends without asking.
class SyncTaskEditor : public EditorWindow {
    Q_OBJECT
public:
    SyncTaskEditor(KBT& task, SyncEditorSetup setup, QWidget* parent = nullptr);

protected:
    bool Leave(int position) override;
    void Finish() override { Ok(); }
    void Turned(int position) override;
    void ShowAll() override;

private:
    void Ok();

    KBT& task_;
    SyncEditorSetup setup_;
    SyncFoldersPage* folders_;
};

} // namespace kelvo::ui
