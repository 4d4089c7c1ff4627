#pragma once

#include "engine/FinalReport.h"
#include "restore/ExternalTask.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo {
class RunHost;
class TBackup;
class TBackups;
} // namespace kelvo

namespace kelvo::ui {

class RestoreProgress;

// "Restore": a task of the list or a task file found beside a backup, the
// set, the newest by default, to its places or below a folder; the run's
// progress, then its result. A view over the core's restore choices and
// restore order.
class RestoreDialog : public QDialog {
    Q_OBJECT
public:
    // focused: the task shown chosen; programHost: the runs' host of tasks
    // that have none.
    RestoreDialog(TBackups& registry, RunHost& programHost, TBackup* focused, QWidget* parent);
    ~RestoreDialog() override;

    // "Restore To ..." of the main window: its button has the focus.
    void FocusRestoreTo();
    // Tests: the run's task, once started.
    TBackup* Restoring() const { return restoring_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* BuildChoice();
    QGroupBox* BuildDetails();
    void FillTasks(TBackup* focused);
    void Choose();
    TBackup* Chosen() const;
    void ShowChosen(TBackup* entry);
    void Browse();
    void TakeTaskFile(const QString& file);
    void Restore(const QString& target, bool keepFolders);
    void RestoreTo();
    void Ended(const std::optional<ReportOutcome>& report);
    void ForgetTakenIn();

    TBackups& registry_;
    RunHost& programHost_;
    QRadioButton *external_, *current_;
    QLineEdit* file_;
    QPushButton *browse_, *restore_, *restoreTo_, *cancel_;
    QCheckBox* import_;
    QTreeWidget* tasks_;
    QComboBox* set_;
    QGroupBox* details_;
    QLabel *name_, *archive_, *location_, *description_;
    RestoreProgress* progress_;
    TakenInTask taken_;
    StandaloneTask standalone_;
    TBackup* restoring_ = nullptr;
};

} // namespace kelvo::ui
