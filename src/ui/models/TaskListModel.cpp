/*
 * Serves the task list table straight from the registry: each cell is read from the entry at its
 * row whenever a view asks. The progress column takes its text, bar flag and percentage from a
 * snapshot of the entry's engine. Changes to running tasks are collected under a mutex by
 * MarkChanged from any thread and turned into dataChanged signals by RepaintMarked on the window
 * thread.
 */
#include "models/TaskListModel.h"

#include "desktop/Icons.h"
#include "engine/Backups.h"
#include "engine/RunSnapshot.h"
#include "program/QtText.h"

#include <QBrush>

namespace kelvo::ui {

TaskListModel::TaskListModel(TBackups& registry, QObject* parent)
    : QAbstractTableModel(parent), registry_(registry) {}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(registry_.Items().size());
}

int TaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

TBackup* TaskListModel::EntryAt(int row) const {
    const auto& items = registry_.Items();
    // A row out of range gives null, which data() turns into an empty value.
    return row >= 0 && row < static_cast<int>(items.size()) ? items[row].get() : nullptr;
}

int TaskListModel::RowOf(const TBackup* entry) const {
    const auto& items = registry_.Items();
    for (size_t row = 0; row < items.size(); ++row)
        if (items[row].get() == entry)
            return static_cast<int>(row);
    return -1;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    TBackup* entry = index.isValid() ? EntryAt(index.row()) : nullptr;
    if (!entry)
        return {};
    const TmGeneral& general = entry->Task().FGeneral;
    if (role == Qt::ForegroundRole)
        return QBrush(Qt::black);
    if (role == Qt::DecorationRole && index.column() == kName)
        return DestinationIcon(entry->Task().FDestination.rb);
    if (index.column() == kProgress &&
        (role == Qt::DisplayRole || role == BarRole || role == PercentRole)) {
        // A fresh snapshot is taken for each role asked, so the three roles of one cell may come
        // from different moments of the run.
        const ProgressCell cell = ProgressCellOf(entry->Engine().Snapshot());
        if (role == BarRole)
            return cell.Bar;
        if (role == PercentRole)
            return cell.Percent;
        return Q(cell.Text);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case kName:
        return Q(general.Name);
    case kLastRun:
        return Q(general.LastRunTime);
    case kNextRun:
        return Q(general.NextRunTime);
    default:
        return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"Name", "Last Run Time", "Next Run Time",
                                         "Progress/Status", ""};
    return section >= 0 && section < kColumns ? QString(titles[section]) : QVariant();
}

void TaskListModel::Reload() {
    beginResetModel();
    {
        std::lock_guard guard(lock_);
        // Marks may point at entries gone after the change, so they are dropped along with the
        // reset.
        marked_.clear();
    }
    endResetModel();
}

void TaskListModel::MarkChanged(const TBackup* entry) {
    std::lock_guard guard(lock_);
    marked_.insert(entry);
}

void TaskListModel::RepaintMarked() {
    QSet<const TBackup*> marked;
    {
        std::lock_guard guard(lock_);
        // Swapping the set out keeps the lock short and lets other threads mark rows while the
        // signals are emitted.
        marked.swap(marked_);
    }
    for (const TBackup* entry : marked) {
        const int row = RowOf(entry);
        // An entry marked but since removed has no row and is skipped.
        if (row >= 0)
            Q_EMIT dataChanged(index(row, 0), index(row, kColumns - 1));
    }
}

} // namespace kelvo::ui
