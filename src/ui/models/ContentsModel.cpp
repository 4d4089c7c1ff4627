/*
 * Presents a task's contents tree to Qt views, listing a folder's children only when a view asks
 * for them. Each index carries a pointer to its ContentsNode. fetched_ holds the expandable nodes
 * whose children the core has already produced, and Listed() gates rowCount and index on that set,
 * so a folder reports no rows until fetchMore has had the core expand it. The fetching_ and
 * resetting_ flags stop a view that inspects the model during an insert or a reset from starting a
 * second fetch. Colours, icons and texts come from the core's per-node state, kind and column
 * rules.
 */
#include "models/ContentsModel.h"

#include "desktop/Icons.h"
#include "program/QtText.h"
#include "restore/TaskContents.h"

#include <QBrush>
#include <QFileInfo>
#include <QPalette>

namespace kelvo::ui {

namespace {

// Maps the core's colour for a node's state to a brush; states without a colour of their own
// become grey for disabled nodes and the view's default (an empty QVariant) otherwise.
QVariant ColourOf(const ContentsNode& node) {
    switch (ColourOfState(node.State)) {
    case ContentsColour::Red:
        return QBrush(Qt::red);
    case ContentsColour::Grey:
        return QBrush(Qt::gray);
    case ContentsColour::Maroon:
        return QBrush(QColor(128, 0, 0));
    case ContentsColour::Fuchsia:
        return QBrush(QColor(255, 0, 255));
    case ContentsColour::PaleYellow:
        return QBrush(QColor(240, 230, 140));
    case ContentsColour::InactiveCaption:
        return QBrush(QPalette().color(QPalette::Inactive, QPalette::WindowText).lighter(160));
    default:
        return node.Disabled ? QVariant(QBrush(Qt::gray)) : QVariant();
    }
}

} // namespace

ContentsModel::ContentsModel(QObject* parent) : QAbstractItemModel(parent) {}
ContentsModel::~ContentsModel() = default;

void ContentsModel::SetContents(std::unique_ptr<TaskContents> contents) {
    // Views look at the model as the reset ends: nothing is fetched then.
    resetting_ = true;
    beginResetModel();
    // fetched_ holds pointers into the old contents, so it is emptied before those contents are
    // replaced and freed.
    fetched_.clear();
    contents_ = std::move(contents);
    endResetModel();
    resetting_ = false;
}

void ContentsModel::Clear() {
    SetContents(nullptr);
}

ContentsNode* ContentsModel::NodeOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<ContentsNode*>(index.internalPointer()) : nullptr;
}

const ContentsNode* ContentsModel::NodeOrRoot(const QModelIndex& index) const {
    if (index.isValid())
        return NodeOf(index);
    // An invalid index stands for the top of the tree; with no contents there is no root, and
    // every caller treats the null as empty.
    return contents_ ? &contents_->Root() : nullptr;
}

bool ContentsModel::Listed(const ContentsNode* node) const {
    // A node that cannot expand is always listed; an expandable one is listed only after fetchMore
    // has run for it.
    return node && (!node->Expandable || fetched_.contains(node));
}

QModelIndex ContentsModel::index(int row, int column, const QModelIndex& parent) const {
    const ContentsNode* node = NodeOrRoot(parent);
    if (!Listed(node) || row < 0 || column < 0 || column >= kColumnCount ||
        row >= static_cast<int>(node->Children.size()))
        return {};
    return createIndex(row, column, node->Children[row].get());
}

QModelIndex ContentsModel::IndexOf(const ContentsNode* node) const {
    // The root has no parent and is represented by the invalid index, as is a null node.
    if (!node || !node->Parent)
        return {};
    const auto& siblings = node->Parent->Children;
    // The row is found by scanning the siblings, so the cost grows with the size of the folder.
    for (size_t row = 0; row < siblings.size(); ++row)
        if (siblings[row].get() == node)
            return createIndex(static_cast<int>(row), 0, const_cast<ContentsNode*>(node));
    return {};
}

QModelIndex ContentsModel::Reveal(const std::string& path) {
    ContentsNode* node = contents_ ? contents_->FindLocal(path) : nullptr;
    if (!node)
        return {};
    std::vector<ContentsNode*> above;
    // Collects the ancestors below the root, outermost first, so each folder is expanded before
    // its child's index is asked for; for root/a/b/file it fetches a, then b.
    for (ContentsNode* up = node->Parent; up && up->Parent; up = up->Parent)
        above.insert(above.begin(), up);
    for (ContentsNode* folder : above)
        fetchMore(IndexOf(folder));
    return IndexOf(node);
}

QModelIndex ContentsModel::parent(const QModelIndex& child) const {
    const ContentsNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int ContentsModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, as views expect of a tree model.
    if (parent.column() > 0)
        return 0;
    const ContentsNode* node = NodeOrRoot(parent);
    return Listed(node) ? static_cast<int>(node->Children.size()) : 0;
}

int ContentsModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

bool ContentsModel::hasChildren(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return false;
    const ContentsNode* node = NodeOrRoot(parent);
    if (!node)
        return false;
    // An unfetched folder claims children when it is expandable, so the view draws an expander and
    // later calls fetchMore.
    return Listed(node) ? !node->Children.empty() : node->Expandable;
}

bool ContentsModel::canFetchMore(const QModelIndex& parent) const {
    const ContentsNode* node = NodeOrRoot(parent);
    return node && parent.column() <= 0 && !Listed(node) && node != fetching_ && !resetting_;
}

void ContentsModel::fetchMore(const QModelIndex& parent) {
    ContentsNode* node = const_cast<ContentsNode*>(NodeOrRoot(parent));
    if (!node || Listed(node) || fetching_ || resetting_)
        return;
    // Views may look at the model while rows go in: no second fetch then.
    fetching_ = node;
    // The core fills node->Children first; the rows are then announced as rows 0 to count-1 of a
    // node that showed none.
    contents_->Expand(*node);
    const int count = static_cast<int>(node->Children.size());
    if (count > 0)
        beginInsertRows(parent, 0, count - 1);
    // The node joins fetched_ between begin and end, so rowCount reports the new rows when
    // endInsertRows lets views read them; an empty folder is still marked listed, with no insert.
    fetched_.insert(node);
    if (count > 0)
        endInsertRows();
    fetching_ = nullptr;
}

QVariant ContentsModel::data(const QModelIndex& index, int role) const {
    const ContentsNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Q(ContentsText(*node, index.column()));
    case Qt::ForegroundRole:
        return ColourOf(*node);
    case Qt::ToolTipRole:
        // A line longer than its column is read whole in its tip.
        if (node->Kind == ContentsKind::EncryptedLine)
            return Q(ContentsText(*node, kColName));
        return node->Hint.empty() ? QVariant() : Q(node->Hint);
    case Qt::DecorationRole:
        return index.column() == kColName ? Decoration(*node) : QVariant();
    default:
        return {};
    }
}

QVariant ContentsModel::Decoration(const ContentsNode& node) const {
    // An icon file of the node's own is used only when it exists on disk; otherwise its kind picks
    // a stock icon.
    if (!node.Icon.empty() && QFileInfo::exists(Q(node.Icon)))
        return QIcon(Q(node.Icon));
    switch (node.Kind) {
    case ContentsKind::File:
        return icons_.icon(QFileInfo(Q(node.Path)));
    case ContentsKind::RegistryKey:
    case ContentsKind::Plugin:
    case ContentsKind::PluginPart:
        return icons_.icon(QFileIconProvider::File);
    case ContentsKind::EncryptedLine:
        return ActionIcon("dialog-password");
    default:
        return icons_.icon(QFileIconProvider::Folder);
    }
}

QVariant ContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return {};
    return Q(ContentsColumnTitle(section));
}

Qt::ItemFlags ContentsModel::flags(const QModelIndex& index) const {
    const ContentsNode* node = NodeOf(index);
    if (!node)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Folder-like nodes drop ItemNeverHasChildren so views may offer to expand them.
    if (node->IsFolderLike())
        flags &= ~Qt::ItemNeverHasChildren;
    if (!node->Disabled)
        flags |= Qt::ItemIsEnabled;
    return flags | Qt::ItemIsDropEnabled;
}

} // namespace kelvo::ui
