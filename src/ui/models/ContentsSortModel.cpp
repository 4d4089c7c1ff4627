#include "models/ContentsSortModel.h"

#include "models/ContentsModel.h"
#include "restore/ContentsNode.h"

namespace kelvo::ui {

bool ContentsSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const ContentsNode* a = ContentsModel::NodeOf(left);
    const ContentsNode* b = ContentsModel::NodeOf(right);
    if (!a || !b)
        return false;
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    // The top branches keep their order whatever the column.
    if (!left.parent().isValid())
        return ascending ? left.row() < right.row() : right.row() < left.row();
    // Both the view and the core order a descending sort by the reverse of
    // this answer.
    return ContentsLess(*a, *b, left.column(), ascending);
}

} // namespace kelvo::ui
