/*
 * Carries out commands on the main window's contents tree. Local files dropped onto it are added
 * to the selected task's sources, chosen items can be removed from the sources, and chosen items
 * can be restored on a thread of their own. An event filter on the view's viewport handles drag
 * and drop. Chosen maps the view's selection through its sort proxy to contents nodes. restoring_
 * and restore_ allow one restore at a time, and WaitForRestore, also called on destruction, keeps
 * events flowing until that thread is done.
 */
#include "windows/ContentsCommands.h"

#include "dialogs/BrowseForDirDialog.h"
#include "dialogs/MessageBox.h"
#include "engine/Backup.h"
#include "log/MessageTable.h"
#include "models/ContentsModel.h"
#include "program/QtText.h"
#include "restore/ChosenEntries.h"
#include "restore/ContentsNode.h"
#include "task/SourceItems.h"
#include "windows/MainWindow.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QUrl>

namespace kelvo::ui {

ContentsCommands::ContentsCommands(MainWindow& window, QTreeView& view)
    : QObject(&window), window_(window), view_(view) {
    // Drag and drop events arrive at the viewport, not at the tree view itself.
    view_.viewport()->installEventFilter(this);
    view_.setDropIndicatorShown(true);
}

ContentsCommands::~ContentsCommands() {
    WaitForRestore();
}

void ContentsCommands::WaitForRestore() {
    // The run's last calls still reach the window thread: keep it turning.
    while (restoring_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Also joins a thread from an earlier restore that has already finished.
    if (restore_.joinable())
        restore_.join();
}

bool ContentsCommands::AcceptsDrop() const {
    const TBackup* entry = window_.Selected();
    // Drops are taken only by an enabled, idle task of type 0. Everything else is shown as
    // refused.
    return entry && entry->Task().FGeneral.Type == 0 && entry->Task().FGeneral.Enabled &&
           !entry->Busy();
}

bool ContentsCommands::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    // The event is ignored but still consumed, so the view's own drop handling never sees it.
    if (!drop->mimeData()->hasUrls() || !AcceptsDrop()) {
        drop->ignore();
        return true;
    }
    if (type == QEvent::Drop) {
        std::vector<std::string> paths;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(S(url.toLocalFile()));
        Drop(paths);
    }
    // DragEnter and DragMove must be accepted as well, or the Drop never arrives.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    return true;
}

bool ContentsCommands::Drop(const std::vector<std::string>& paths) {
    TBackup* entry = window_.Selected();
    // Checked again, because the selection or the task's state may have changed since the drag was
    // accepted.
    if (!entry || !AcceptsDrop())
        return false;
    entry->TakeChangesOnDisk(); // the command line may have changed it meanwhile
    const SourceChange change = AddSourceItems(entry->Task().FSource, paths);
    // No new items, for example when every path is already a source: nothing is saved.
    if (change.Added.empty())
        return false;
    if (!entry->Task().Save(false))
        throw std::runtime_error("Cannot save the task " + entry->Name() + ".");
    window_.LoadContents();
    window_.RevealLocal(change.Added.front());
    return true;
}

std::vector<ChosenEntry> ContentsCommands::Chosen() const {
    std::vector<ChosenEntry> chosen;
    // The view's model is taken to be a sort proxy, so each index is mapped to the source model
    // before NodeOf.
    auto* proxy = static_cast<QSortFilterProxyModel*>(view_.model());
    for (const QModelIndex& index : view_.selectionModel()->selectedRows()) {
        const ContentsNode* node = ContentsModel::NodeOf(proxy->mapToSource(index));
        if (node && InFilesBranch(*node))
            chosen.push_back({node->Path, node->IsFolderLike()});
    }
    return chosen;
}

void ContentsCommands::RemoveChosen() {
    TBackup* entry = window_.Selected();
    if (!entry || entry->Busy())
        return;
    std::vector<std::string> paths;
    for (const ChosenEntry& chosen : Chosen())
        paths.push_back(chosen.Path);
    entry->TakeChangesOnDisk();
    const SourceChange change = RemoveSourceItems(entry->Task().FSource, paths);
    // Nothing is removed when the chosen items lie inside the task's folders rather than being
    // items of their own.
    if (change.Removed.empty()) {
        MessageBox::Inform(&window_, Q(Msg("AppName")),
                           "The chosen items are inside the task's folders, not folders or "
                           "files of their own: edit the task's masks to leave them out.");
        return;
    }
    if (!entry->Task().Save(false))
        throw std::runtime_error("Cannot save the task " + entry->Name() + ".");
    window_.LoadContents();
}

void ContentsCommands::RestoreChosen(const std::string& target, bool keepFolders) {
    TBackup* entry = window_.Selected();
    const std::vector<ChosenEntry> chosen = Chosen();
    // While a restore is running, a second request is dropped without notice.
    if (!entry || entry->Busy() || chosen.empty() || restoring_)
        return;
    // The previous thread, already finished, must be joined before restore_ is reassigned.
    // Assigning to a joinable std::thread terminates the program.
    WaitForRestore();
    window_.FinishNotify(*entry);
    restoring_ = true;
    // The list, target and flag are captured by value, because the thread outlives this call.
    restore_ = std::thread([this, entry, chosen, target, keepFolders] {
        RestoreChosenEntries(*entry, chosen, target, keepFolders);
        restoring_ = false;
    });
}

void ContentsCommands::RestoreChosenTo() {
    QString folder;
    bool includePath = true;
    // The dialog's include-path choice becomes keepFolders. Cancelling it restores nothing.
    if (BrowseForDirDialog::Choose(&window_, folder, includePath))
        RestoreChosen(S(folder), includePath);
}

} // namespace kelvo::ui
