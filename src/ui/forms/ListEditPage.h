#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace kelvo::ui {

// A list kept in a file of its own, with "Add...", "Edit..." and "Delete"
// below it: each change is written at once and the list redrawn with the
// same row selected while it is there, else the last.
class ListEditPage : public QWidget {
    Q_OBJECT
public:
    ListEditPage(const QString& text, const QStringList& columns, QWidget* parent);
    QTreeWidget& List() { return *list_; }

protected:
    // The rows' texts, one entry per column.
    virtual std::vector<QStringList> Rows() const = 0;
    // Each answers whether the list changed (and was written).
    virtual bool Add() = 0;
    virtual bool Edit(size_t row) = 0;
    virtual bool Delete(size_t row) = 0;
    // Shows the rows again, row selected.
    void Redraw(std::optional<size_t> row);
    QVBoxLayout* Layout() { return layout_; }
    std::optional<size_t> SelectedRow() const;

private:
    void Selected();

    QTreeWidget* list_;
    QPushButton *edit_, *delete_;
    QVBoxLayout* layout_;
};

} // namespace kelvo::ui
