#pragma once

#include <QSortFilterProxyModel>

namespace kelvo::ui {

// The contents view's order: folders before files in both directions, by
// one of the first four columns (the core's rule).
class ContentsSortModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    static constexpr int kSortableColumns = 4;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace kelvo::ui
