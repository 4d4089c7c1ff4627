/*
 * Draws the task list's progress cell as a filled bar with its percentage to the right when the
 * model's BarRole says so, and as an ordinary item otherwise; every row is drawn kRowHeight tall.
 */
#include "models/ProgressDelegate.h"

#include "models/TaskListModel.h"

#include <QApplication>
#include <QPainter>

namespace kelvo::ui {

int ProgressDelegate::BarWidth(int cellWidth, int textWidth, int percent) {
    // The bar may take the cell less the width of "100 %" and 8 pixels of margin; a 200 wide cell
    // with 40 of text at 50 % gives (200-40-8)*50/100 = 76. The percent is clamped to 0-100, and a
    // cell too narrow gives 0.
    return std::max(0, cellWidth - textWidth - 8) * std::clamp(percent, 0, 100) / 100;
}

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (!index.data(TaskListModel::BarRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The background is drawn with its text cleared, so the status text does not show under the
    // bar.
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter);

    const int percent = index.data(TaskListModel::PercentRole).toInt();
    const QRect cell = option.rect;
    const int textWidth = option.fontMetrics.horizontalAdvance(QStringLiteral("100 %"));
    const int width = BarWidth(cell.width(), textWidth, percent);
    const QRect bar(cell.left() + 2, cell.top() + 4, width, cell.height() - 8);
    painter->save();
    painter->setPen(Qt::black);
    painter->setBrush(QColor(80, 128, 175));
    painter->drawRect(bar);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(selected ? option.palette.highlightedText().color() : QColor(Qt::black));
    // The percentage starts 6 pixels right of the bar and takes the rest of the cell, so it moves
    // with the bar's width.
    const QRect text(bar.right() + 6, cell.top(), cell.right() - bar.right() - 6, cell.height());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString("%1 %").arg(percent));
    painter->restore();
}

QSize ProgressDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kRowHeight);
    return size;
}

} // namespace kelvo::ui
