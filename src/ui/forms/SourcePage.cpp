/*
 * Builds the source page: a tree of four top-level branches from SourceTreeOf, plus buttons that
 * open pickers for the task's files, registry keys, plugin selections and masks. Leaves carry
 * their item path and branch index in item data, and Remove and Focused read them. Each change
 * goes through a core call on the task, then Changed() rebuilds the tree and calls Stored(). A
 * background SelectionSize counts the file and folder selection. generation_ tags each count so
 * that reports from a stopped count are dropped. Building and counting start on the first Show.
 */
#include "forms/SourcePage.h"

#include "app/Options.h"
#include "dialogs/ModalRun.h"
#include "editors/SelectionSize.h"
#include "editors/SourceTree.h"
#include "engine/Masks.h"
#include "engine/PluginPicker.h"
#include "pickers/ApplicationsDialog.h"
#include "pickers/FilesFoldersDialog.h"
#include "pickers/MaskInputDialog.h"
#include "pickers/RegistryKeysDialog.h"
#include "program/QtText.h"
#include "task/KBT.h"
#include "task/SourceItems.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sys/stat.h>

namespace kelvo::ui {

namespace {

// The item role holds a leaf's path; the branch role holds the top-level branch index on every
// item.
constexpr int kItemRole = Qt::UserRole;
constexpr int kBranchRole = Qt::UserRole + 1;

// Indexed by the top-level branch index, with one entry for each of the four branches built in
// Rebuild; Applications passes the entry to the plugin picker as the category.
const char* const kCategories[] = {"", "", "Email", "User"};

// lstat does not follow links, so a symbolic link counts as present even when its target is gone.
bool IsThere(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The task's files and folders that are there now.
std::vector<std::string> ExistingItems(const TmSource& source) {
    std::vector<std::string> paths;
    for (const auto& folder : source.Folders)
        if (IsThere(folder->FullName()))
            paths.push_back(folder->FullName());
    for (const auto& file : source.Files)
        if (file->Special == 0 && IsThere(file->FullName()))
            paths.push_back(file->FullName());
    return paths;
}

} // namespace

SourcePage::SourcePage(KBT& task, SourceSetup setup, QWidget* parent)
    : EditorPage(task, parent), setup_(std::move(setup)) {
    setObjectName("pageSource");
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("tvSource");
    tree_->setHeaderLabel("Selected Items");
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The filter catches the Delete key on the tree, as handled in eventFilter.
    tree_->installEventFilter(this);
    auto* commands = new QHBoxLayout;
    connect(Command("btnFilesFolders", "Files/Folders"), &QPushButton::clicked, this,
            &SourcePage::FilesAndFolders);
    connect(Command("btnRegistryKeys", "Registry Keys"), &QPushButton::clicked, this,
            &SourcePage::RegistryKeys);
    connect(Command("btnMails", "Mails"), &QPushButton::clicked, this,
            [this] { Applications(kMailsBranch); });
    connect(Command("btnUserSettings", "User Settings"), &QPushButton::clicked, this,
            [this] { Applications(kSettingsBranch); });
    connect(Command("btnMask", "Mask"), &QPushButton::clicked, this, &SourcePage::Masks);
    remove_ = Command("btnRemove", "Remove");
    connect(remove_, &QPushButton::clicked, this, &SourcePage::Remove);
    // At this point the only QPushButton children are the commands created above, so all of them
    // go into the command row.
    for (QPushButton* button : findChildren<QPushButton*>())
        commands->addWidget(button);
    commands->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(commands);
    layout->addWidget(tree_, 1);
    connect(tree_, &QTreeWidget::currentItemChanged, this, &SourcePage::Focused);
    // Double-clicking a top-level branch opens that branch's picker; child items are ignored.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->parent())
            return;
        switch (tree_->indexOfTopLevelItem(item)) {
        case kFilesBranch:
            return FilesAndFolders();
        case kRegistryBranch:
            return RegistryKeys();
        default:
            return Applications(tree_->indexOfTopLevelItem(item));
        }
    });
    // With no current item yet, Remove starts disabled.
    Focused();
}

SourcePage::~SourcePage() {
    // Stopping the count bumps the generation and drops the counter before the page goes away.
    StopCount();
}

QPushButton* SourcePage::Command(const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    return button;
}

void SourcePage::Show() {
    if (built_)
        return;
    built_ = true;
    Rebuild();
    StartCount();
}

void SourcePage::Rebuild() {
    tree_->clear();
    const std::array<SourceNode, 4> branches = SourceTreeOf(task_, setup_.Plugins);
    // Registry keys and the mail and settings branches are counted here. Files and folders are
    // added by the background count into files_.
    branchItems_ = task_.FSource.Registry.Items().size() + branches[kMailsBranch].Children.size() +
                   branches[kSettingsBranch].Children.size();
    for (int branch = 0; branch < 4; ++branch) {
        const SourceNode& node = branches[static_cast<size_t>(branch)];
        auto* top = new QTreeWidgetItem(tree_, {Q(node.Caption)});
        top->setData(0, kBranchRole, branch);
        // An empty branch is greyed.
        if (node.Children.empty())
            top->setForeground(0, QColor(0x80, 0x80, 0x80));
        AddNodes(top, node, branch);
    }
    tree_->expandAll();
    Focused();
}

void SourcePage::AddNodes(QTreeWidgetItem* parent, const SourceNode& node, int branch) {
    for (const SourceNode& child : node.Children) {
        auto* item = new QTreeWidgetItem(parent, {Q(child.Caption)});
        item->setData(0, kBranchRole, branch);
        // Only leaves get a path; folder levels have none, so Focused and Remove skip them.
        if (child.IsLeaf()) {
            item->setData(0, kItemRole, Q(child.Item));
            item->setToolTip(0, Q(child.Item));
        }
        AddNodes(item, child, branch);
    }
}

// Remove acts on leaves only: never on a branch or a folder level.
void SourcePage::Focused() {
    const QTreeWidgetItem* item = tree_->currentItem();
    remove_->setEnabled(item && item->parent() && !item->data(0, kItemRole).toString().isEmpty());
}

// Delete is consumed even when Remove is disabled, so the tree never handles that key itself.
bool SourcePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (remove_->isEnabled())
            Remove();
        return true;
    }
    return EditorPage::eventFilter(watched, event);
}

// For example, 120 counted files plus 3 registry keys and 2 plugin entries gives 125.
uint64_t SourcePage::Items() const {
    return files_ + branchItems_;
}

void SourcePage::StopCount() {
    // The generation is bumped before the counter is reset, so reports already queued from the old
    // count fail the generation check and are dropped.
    ++generation_;
    count_.reset();
}

void SourcePage::StartCount() {
    // The totals restart at zero and SizeChanged is emitted, so listeners see the reset before new
    // reports arrive. Paths are not checked for existence here, unlike ExistingItems.
    StopCount();
    kb_ = files_ = 0;
    Q_EMIT SizeChanged();
    std::vector<std::string> paths;
    for (const auto& folder : task_.FSource.Folders)
        paths.push_back(folder->FullName());
    for (const auto& file : task_.FSource.Files)
        if (file->Special == 0)
            paths.push_back(file->FullName());
    const uint64_t generation = generation_;
    QPointer<SourcePage> page(this);
    // Reports are increments added to kb_ and files_; the third argument is ignored. Each report
    // is posted to the page's thread with a queued call. QPointer guards against a page that has
    // been destroyed by then.
    count_ = std::make_unique<SelectionSize>(
        std::move(paths), TaskFileFilter(task_.FSource, setup_.Options),
        [page, generation](uint64_t kb, uint64_t items, bool) {
            QMetaObject::invokeMethod(
                page.data(),
                [page, generation, kb, items] {
                    // A report of a count that was stopped since is not told.
                    if (!page || page->generation_ != generation)
                        return;
                    page->kb_ += kb;
                    page->files_ += items;
                    Q_EMIT page->SizeChanged();
                },
                Qt::QueuedConnection);
        });
}

void SourcePage::Changed() {
    Rebuild();
    Stored();
}

void SourcePage::FilesAndFolders() {
    FilesFoldersDialog picker(ExistingItems(task_.FSource), this);
    if (!ModalRun::Exec(picker))
        return;
    // The file set changed, so the count restarts before the tree is rebuilt.
    ReplaceFilesAndFolders(task_, picker.Chosen());
    StartCount();
    Changed();
}

void SourcePage::RegistryKeys() {
    // Without a registry in the setup, the command does nothing.
    if (!setup_.Registry)
        return;
    std::vector<std::string> chosen;
    for (const TReg& key : task_.FSource.Registry.Items())
        chosen.push_back(key.Path);
    RegistryKeysDialog picker(*setup_.Registry, chosen, this);
    if (!ModalRun::Exec(picker))
        return;
    ReplaceRegistryKeys(task_, picker.Chosen());
    Changed();
}

void SourcePage::Applications(int branch) {
    if (!setup_.Plugins)
        return;
    const std::string category = kCategories[branch];
    const std::vector<MailIdentity> machine =
        setup_.Registry ? MachineIdentities(*setup_.Registry) : std::vector<MailIdentity>{};
    ApplicationsDialog picker(
        branch == kMailsBranch ? "Mails" : "User settings",
        BuildPluginPicker(*setup_.Plugins, category, task_.FSource.Plugins, machine), this);
    if (!ModalRun::Exec(picker))
        return;
    task_.FSource.Plugins =
        PickedPlugins(picker.Picked(), category, *setup_.Plugins, task_.FSource.Plugins);
    Changed();
}

void SourcePage::Masks() {
    // Without program options, the mask dialog gets an empty options folder.
    MaskInputDialog masks(task_.FSource, setup_.Options ? setup_.Options->OptionsFolder : "", this);
    masks.EditLists = setup_.EditMaskLists;
    if (!ModalRun::Exec(masks))
        return;
    // Masks change the file filter, so the count restarts; the tree is not rebuilt.
    StartCount();
    Stored();
}

void SourcePage::Remove() {
    // Only selected leaves are collected, as pairs of branch and path. Removing items from the
    // files branch restarts the count; registry and plugin removals only rebuild the tree.
    std::vector<std::pair<SourceBranch, std::string>> items;
    for (const QTreeWidgetItem* item : tree_->selectedItems()) {
        const QString path = item->data(0, kItemRole).toString();
        if (item->parent() && !path.isEmpty())
            items.push_back(
                {static_cast<SourceBranch>(item->data(0, kBranchRole).toInt()), S(path)});
    }
    if (items.empty())
        return;
    bool files = false;
    for (const auto& [branch, item] : items) {
        RemoveSourceItem(task_, branch, item);
        files = files || branch == kFilesBranch;
    }
    if (files)
        StartCount();
    Changed();
}

} // namespace kelvo::ui
