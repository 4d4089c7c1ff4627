#pragma once

#include "engine/RunHost.h"

#include <QObject>
#include <mutex>

namespace kelvo::ui {

class RunWindow;

// The desktop's side of a run. Questions are carried to the window thread
// and the run waits for the answer; progress (status, row repaints) is
// posted and applied in batches, so a run never waits for a repaint.
class GuiRunHost : public QObject, public RunHost {
    Q_OBJECT
public:
    explicit GuiRunHost(RunWindow& window);

    void ShowStatus(TBackup& entry, const std::string& text, int code) override;
    void RepaintRow(TBackup& entry) override;
    std::optional<std::string> AskPassword(TBackup& entry, PasswordKind kind,
                                           const std::string& prompt) override;
    bool AskToClose(TBackup& entry, const std::string& application) override;
    void ShowMessage(TBackup& entry, const std::string& text) override;
    OverwriteAnswer AskOverwrite(TBackup& entry, const std::string& target) override;
    RetryAnswer AskRetry(TBackup& entry, const std::string& target,
                         const std::string& reason) override;
    bool ConfirmSessionEnd(TBackup& entry, const SessionEndNotice& notice) override;
    IdentityMapping MapIdentities(TBackup& entry, const std::vector<MailIdentity>& stored,
                                  const std::vector<MailIdentity>& machine) override;
    void RunEnded(TBackup& entry, const ReportOutcome& report) override;
    void Notify(TBackup& entry, const RunNotification& notification) override;
    bool AskForDisc(TBackup& entry, const std::string& text) override;
    void NextDisc(TBackup& entry, const std::string& text) override;
    void EntryCurrent(TBackup& entry, const TFD& current) override;
    void PassFinished(TBackup& entry) override;

private:
    void ApplyStatus();
    QWidget* Over() const;

    RunWindow& window_;
    QWidget* parent_; // the window's widget, where questions are asked
    std::mutex lock_;
    struct Status {
        TBackup* Entry = nullptr;
        std::string Text;
        int Code = 0;
    };
    Status status_;
    bool statusPosted_ = false;
};

} // namespace kelvo::ui
