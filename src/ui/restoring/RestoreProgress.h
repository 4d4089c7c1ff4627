#pragma once

#include "engine/FinalReport.h"
#include "engine/RunHostRelay.h"

#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

namespace kelvo {
class TBackup;
}

namespace kelvo::ui {

// The program's host for one restore, that also keeps the run's report and
// knows when the run has let go of it.
class RestoreRunHost : public RunHostRelay {
public:
    using RunHostRelay::RunHostRelay;
    void RunEnded(TBackup& entry, const ReportOutcome& report) override;
    void PassFinished(TBackup& entry) override;
    // The restore window tells the result itself: no second window over it
    // (its sound stays).
    void Notify(TBackup& entry, const RunNotification& notification) override;
    std::optional<ReportOutcome> Report();
    bool Done() const { return done_; }

private:
    std::mutex lock_;
    std::optional<ReportOutcome> report_;
    std::atomic<bool> done_{false};
};

// The restore window's progress: where to, the file at hand, the bar and
// the bytes, read from the run every tenth of a second.
class RestoreProgress : public QWidget {
    Q_OBJECT
public:
    explicit RestoreProgress(QWidget* parent);
    ~RestoreProgress() override;

    // Follows the entry's next run: call before it starts. The entry keeps
    // its host again once the run has ended (programHost when it had none).
    void Follow(TBackup& entry, RunHost& programHost, const QString& targetLine);
    // The run started, or failed to: look at it now.
    void Started();
    bool Following() const { return entry_ != nullptr; }
    void Stop();

Q_SIGNALS:
    // The run's report; none when it ended without one.
    void Ended(const std::optional<ReportOutcome>& report);

private:
    void Poll();
    void Release();

    QLabel *target_, *current_, *wait_, *bytes_;
    QProgressBar* bar_;
    QTimer* timer_;
    TBackup* entry_ = nullptr;
    RunHost* previous_ = nullptr;
    std::unique_ptr<RestoreRunHost> host_;
};

} // namespace kelvo::ui
