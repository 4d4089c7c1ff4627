/*
 * A lazy tree model over the picker's nodes. Each index's internal pointer is the node itself, and
 * the roots sit under the invisible root. A node's children count as rows only once the node is in
 * shown_: the constructor adds the nodes the picker already opened, and fetchMore adds the rest as
 * the view opens them. Check changes go to the picker, and StatesChanged then refreshes the box of
 * every row shown.
 */
#include "pickers/RegistryKeysModel.h"

#include "program/QtText.h"

namespace kelvo::ui {

RegistryKeysModel::RegistryKeysModel(RegistryPicker& picker, QObject* parent)
    : QAbstractItemModel(parent), picker_(picker) {
    // The keys the picker opened to find the task's keys are rows at once.
    for (const auto& root : picker_.Roots())
        ShowOpened(root.get());
}

void RegistryKeysModel::ShowOpened(const Node* node) {
    // Only nodes the picker has expanded get rows, and the descent ends at an unexpanded one.
    if (!node->Expanded)
        return;
    shown_.insert(node);
    for (const auto& child : node->Children)
        ShowOpened(child.get());
}

RegistryKeysModel::Node* RegistryKeysModel::NodeOf(const QModelIndex& index) {
    return static_cast<Node*>(index.internalPointer());
}

const std::vector<std::unique_ptr<RegistryKeysModel::Node>>&
RegistryKeysModel::ChildrenOf(const Node* node) const {
    // A null node stands for the invisible root, whose children are the picker's roots.
    return node ? node->Children : picker_.Roots();
}

int RegistryKeysModel::RowOf(const Node* node) const {
    const auto& siblings = ChildrenOf(node->Parent);
    for (size_t row = 0; row < siblings.size(); ++row)
        if (siblings[row].get() == node)
            return static_cast<int>(row);
    return -1;
}

QModelIndex RegistryKeysModel::IndexOfNode(const Node* node) const {
    return node ? createIndex(RowOf(node), 0, const_cast<Node*>(node)) : QModelIndex();
}

QModelIndex RegistryKeysModel::IndexOf(const std::string& path) const {
    const Node* node = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        // Each step takes the text up to the next backslash or the end. For
        // "HKEY_CURRENT_USER\Software" it first matches "HKEY_CURRENT_USER" among the roots, then
        // "Software" among that node's children. The loop stops when start passes the end.
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string name = path.substr(start, end - start);
        const Node* next = nullptr;
        // Children of a node without rows are not searched, so a path through keys the view has
        // not opened finds nothing. When two children share a name, the last one wins.
        if (!node || shown_.count(node))
            for (const auto& child : ChildrenOf(node))
                if (child->Name == name)
                    next = child.get();
        if (!next)
            return {};
        node = next;
        start = end + 1;
    }
    return IndexOfNode(node);
}

QModelIndex RegistryKeysModel::index(int row, int column, const QModelIndex& parent) const {
    // rowCount is 0 for a node not in shown_, so no index is made for rows that do not exist yet.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    return createIndex(row, 0, ChildrenOf(NodeOf(parent))[static_cast<size_t>(row)].get());
}

QModelIndex RegistryKeysModel::parent(const QModelIndex& index) const {
    return index.isValid() ? IndexOfNode(NodeOf(index)->Parent) : QModelIndex();
}

int RegistryKeysModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const Node* node = NodeOf(parent);
    if (node && !shown_.count(node))
        return 0;
    return static_cast<int>(ChildrenOf(node).size());
}

int RegistryKeysModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool RegistryKeysModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    if (!node)
        return true;
    // An unexpanded key claims children, so the view draws an expander and later calls fetchMore;
    // an expanded key without sub-keys shows none.
    return !node->Expanded || !node->Children.empty();
}

bool RegistryKeysModel::canFetchMore(const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    return node && !shown_.count(node);
}

void RegistryKeysModel::fetchMore(const QModelIndex& parent) {
    Node* node = NodeOf(parent);
    if (!node || shown_.count(node))
        return;
    picker_.Expand(*node);
    // With no sub-keys, the node is marked shown without an insert notification, since there are
    // no rows to announce.
    if (node->Children.empty()) {
        shown_.insert(node);
        return;
    }
    beginInsertRows(parent, 0, static_cast<int>(node->Children.size()) - 1);
    // The node joins shown_ between begin and end, so rowCount grows from 0 to the child count
    // inside the notification.
    shown_.insert(node);
    endInsertRows();
}

QVariant RegistryKeysModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node* node = NodeOf(index);
    if (role == Qt::DisplayRole)
        return Q(node->Name);
    if (role == Qt::ToolTipRole)
        return Q(node->Path);
    if (role == Qt::CheckStateRole)
        return node->State == RegistryPicker::Check::Checked   ? Qt::Checked
               : node->State == RegistryPicker::Check::Partial ? Qt::PartiallyChecked
                                                               : Qt::Unchecked;
    return {};
}

Qt::ItemFlags RegistryKeysModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

bool RegistryKeysModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // A click on a partly checked key checks it, as on an unchecked one.
    const bool checked = value.toInt() != Qt::Unchecked;
    // Qt::PartiallyChecked (1) and Qt::Checked (2) both differ from Qt::Unchecked (0), so both
    // mean checked here.
    picker_.SetChecked(*NodeOf(index), checked);
    StatesChanged({});
    return true;
}

// A check reaches up to the roots and down below the key: every row read
// so far is told again.
void RegistryKeysModel::StatesChanged(const QModelIndex& parent) {
    // The recursion ends at nodes not in shown_, whose rowCount is 0.
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    Q_EMIT dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), {Qt::CheckStateRole});
    for (int row = 0; row < rows; ++row)
        StatesChanged(index(row, 0, parent));
}

} // namespace kelvo::ui
