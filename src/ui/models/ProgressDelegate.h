#pragma once

#include <QStyledItemDelegate>

namespace kelvo::ui {

// The task list's progress cell: a bar in the run's colour and its
// percentage beside it while a task works; the status text otherwise.
class ProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kRowHeight = 30;
    // The bar's width in a cell of that width: what "100 %" and the gap leave.
    static int BarWidth(int cellWidth, int textWidth, int percent);
};

} // namespace kelvo::ui
