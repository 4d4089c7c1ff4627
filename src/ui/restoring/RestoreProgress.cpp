#include "restoring/RestoreProgress.h"

#include "engine/Backup.h"
#include "engine/RunSnapshot.h"
#include "log/SizeText.h"
#include "program/QtText.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::ui {

void RestoreRunHost::RunEnded(TBackup& entry, const ReportOutcome& report) {
    {
        std::lock_guard guard(lock_);
        report_ = report;
    }
    RunHostRelay::RunEnded(entry, report);
}

void RestoreRunHost::PassFinished(TBackup& entry) {
    RunHostRelay::PassFinished(entry);
    done_ = true; // the run's last call: nothing of this host is used after it
}

void RestoreRunHost::Notify(TBackup& entry, const RunNotification& notification) {
    RunNotification soundOnly = notification;
    soundOnly.Kind = NotificationKind::None;
    if (!soundOnly.Sound.empty())
        RunHostRelay::Notify(entry, soundOnly);
}

std::optional<ReportOutcome> RestoreRunHost::Report() {
    std::lock_guard guard(lock_);
    return report_;
}

RestoreProgress::RestoreProgress(QWidget* parent) : QWidget(parent) {
    setObjectName("pnlProgress");
    target_ = new QLabel(this);
    target_->setObjectName("lblTarget");
    current_ = new QLabel(this);
    current_->setObjectName("lblCurrentFile");
    current_->setTextFormat(Qt::PlainText);
    current_->setMinimumWidth(360);
    // A long path must not widen the window: it is cut in the middle.
    current_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* wait = wait_ = new QLabel("Please wait...", this);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("pbRestore");
    bar_->setRange(0, 100);
    bytes_ = new QLabel(this);
    bytes_->setObjectName("lblBytes");
    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{target_, current_, wait, bar_, bytes_})
        layout->addWidget(widget);
    layout->addStretch(1);
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &RestoreProgress::Poll);
}

RestoreProgress::~RestoreProgress() {
    // The window never closes while a run is on; should it, the run ends
    // first, as the host it holds is ours.
    if (entry_ && !host_->Done() && entry_->Busy()) {
        entry_->StopRun();
        entry_->Engine().WaitIdle();
    }
    Release();
}

void RestoreProgress::Follow(TBackup& entry, RunHost& programHost, const QString& targetLine) {
    entry_ = &entry;
    previous_ = entry.Engine().Host();
    host_ = std::make_unique<RestoreRunHost>(previous_ ? *previous_ : programHost);
    entry.Engine().SetHost(host_.get());
    target_->setText(targetLine);
    current_->clear();
    bar_->setValue(0);
    bytes_->clear();
}

void RestoreProgress::Started() {
    timer_->start();
    Poll();
}

void RestoreProgress::Stop() {
    if (entry_)
        entry_->StopRun();
}

void RestoreProgress::Poll() {
    if (!entry_)
        return;
    const RunSnapshot run = entry_->Engine().Snapshot();
    const ProgressCell cell = ProgressCellOf(run);
    bar_->setValue(cell.Percent);
    const QString status = Q(run.StatusText);
    current_->setText(current_->fontMetrics().elidedText(status, Qt::ElideMiddle,
                                                         std::max(current_->width(), 360)));
    current_->setToolTip(status);
    if (run.TotalSize > 0)
        bytes_->setText(Q(SizeText(static_cast<uint64_t>(std::max<int64_t>(run.Transferred, 0))) +
                          " of " + SizeText(static_cast<uint64_t>(run.TotalSize))));
    // Ended: the run let go of the host, or it never began. Its thread is
    // past every question then: waiting for it to park is brief, and after
    // it nothing of the run calls this host.
    if (host_->Done() || (!run.Busy && host_->Report())) {
        entry_->Engine().WaitIdle();
        const std::optional<ReportOutcome> report = host_->Report();
        // The panel says how it ended while the result is read.
        wait_->hide();
        if (report) {
            current_->setText(Q(report->TaskStatus));
            if (report->StatusCode == kStatusSuccess)
                bar_->setValue(100);
        }
        Release();
        Q_EMIT Ended(report);
    }
}

void RestoreProgress::Release() {
    timer_->stop();
    if (entry_)
        entry_->Engine().SetHost(previous_);
    entry_ = nullptr;
}

} // namespace kelvo::ui
