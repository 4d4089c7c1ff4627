#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <mutex>

namespace kelvo {
class TBackup;
class TBackups;
} // namespace kelvo

namespace kelvo::ui {

// The task list: one row per registry entry, read from the registry each
// time a cell is asked for (the model keeps no copy of task data). Rows of
// running tasks are repainted in batches, whatever thread asks.
class TaskListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kName, kLastRun, kNextRun, kProgress, kNarrow, kColumns };
    enum Role { BarRole = Qt::UserRole + 1, PercentRole };

    explicit TaskListModel(TBackups& registry, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    TBackup* EntryAt(int row) const;
    int RowOf(const TBackup* entry) const;
    // The registry gained or lost entries, or one was replaced.
    void Reload();
    // Any thread: the row shows the run's progress at the next repaint.
    void MarkChanged(const TBackup* entry);
    // The window thread: repaints the rows marked since the last time.
    void RepaintMarked();

private:
    TBackups& registry_;
    std::mutex lock_;
    QSet<const TBackup*> marked_;
};

} // namespace kelvo::ui
