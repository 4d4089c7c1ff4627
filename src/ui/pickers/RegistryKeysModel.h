#pragma once

#include "sources/RegistryPicker.h"

#include <QAbstractItemModel>
#include <set>

namespace kelvo::ui {

// The registry keys with tri-state boxes over the core's picker: a key's
// sub-keys are read when the view first opens it, a check passes down and
// up as the picker settles it.
class RegistryKeysModel : public QAbstractItemModel {
    Q_OBJECT
public:
    RegistryKeysModel(RegistryPicker& picker, QObject* parent = nullptr);

    QModelIndex IndexOf(const std::string& path) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    using Node = RegistryPicker::Node;
    static Node* NodeOf(const QModelIndex& index);
    const std::vector<std::unique_ptr<Node>>& ChildrenOf(const Node* node) const;
    int RowOf(const Node* node) const;
    QModelIndex IndexOfNode(const Node* node) const;
    void ShowOpened(const Node* node);
    void StatesChanged(const QModelIndex& parent);

    RegistryPicker& picker_;
    std::set<const Node*> shown_; // keys whose sub-keys are rows
};

} // namespace kelvo::ui
