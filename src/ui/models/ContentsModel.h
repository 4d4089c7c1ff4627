#pragma once

#include <QAbstractItemModel>
#include <QFileIconProvider>
#include <QSet>
#include <memory>

namespace kelvo {
class TaskContents;
struct ContentsNode;
} // namespace kelvo

namespace kelvo::ui {

// "Items in Task": the core's contents of the selected task as a tree. A
// folder's children are listed by the core when the view opens it.
class ContentsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ContentsModel(QObject* parent = nullptr);
    ~ContentsModel() override;

    // Shows these contents (none: an empty view); the model owns them.
    void SetContents(std::unique_ptr<TaskContents> contents);
    void Clear();
    TaskContents* Contents() const { return contents_.get(); }
    static ContentsNode* NodeOf(const QModelIndex& index);
    QModelIndex IndexOf(const ContentsNode* node) const;
    // The row of a local path of the task, its folders listed on the way;
    // invalid when the task does not take the path.
    QModelIndex Reveal(const std::string& path);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const ContentsNode* NodeOrRoot(const QModelIndex& index) const;
    bool Listed(const ContentsNode* node) const;
    QVariant Decoration(const ContentsNode& node) const;

    std::unique_ptr<TaskContents> contents_;
    QSet<const ContentsNode*> fetched_;
    const ContentsNode* fetching_ = nullptr;
    bool resetting_ = false;
    QFileIconProvider icons_;
};

} // namespace kelvo::ui
