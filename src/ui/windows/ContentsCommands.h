#pragma once

#include <QObject>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

class QTreeView;

namespace kelvo {
class TBackup;
struct ChosenEntry;
} // namespace kelvo

namespace kelvo::ui {

class MainWindow;

// What the user does to the entries of "Items in Task": files and folders
// dropped onto it become sources, chosen ones are taken out of the task or
// restored, to where they came from or below a folder.
class ContentsCommands : public QObject {
    Q_OBJECT
public:
    ContentsCommands(MainWindow& window, QTreeView& view);
    ~ContentsCommands() override;

    // Adds the paths to the selected task's sources and saves it; answers
    // whether any was taken.
    bool Drop(const std::vector<std::string>& paths);
    void RemoveChosen();
    // Restores the chosen entries on a thread of their own: to their
    // original places (an empty target) or below target.
    void RestoreChosen(const std::string& target, bool keepFolders);
    void RestoreChosenTo();
    bool Restoring() const { return restoring_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The chosen entries below "Files & Folders".
    std::vector<ChosenEntry> Chosen() const;
    bool AcceptsDrop() const;
    void WaitForRestore();

    MainWindow& window_;
    QTreeView& view_;
    std::thread restore_;
    std::atomic<bool> restoring_{false};
};

} // namespace kelvo::ui
