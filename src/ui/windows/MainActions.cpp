/*
 * Creates every command of the task window once, each with its icon, menu caption, tool bar
 * caption and shortcut, and lays them out in the menu bar, two tool bars and two pop-up menus. One
 * action object is listed in several of these places, so enabling, hiding, checking or renaming it
 * changes it everywhere at once. The actions must exist before BuildMenus, BuildToolBars and
 * BuildPopups run, since those only list them. The object is a child of the window and owns every
 * action it makes.
 */
#include "windows/MainActions.h"

#include "desktop/Icons.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

namespace kelvo::ui {

MainActions::MainActions(QMainWindow& window) : QObject(&window) {
    // Arguments in turn: menu caption, tool bar caption, icon name and key; the order of creation
    // has no effect on where an action is shown.
    NewBackup = Make("New Backup Task ...", "New Backup", "document-new", QKeySequence("Ctrl+N"));
    NewSync = Make("New Sync Task ...", "New Sync", "folder-new", QKeySequence("Ctrl+Alt+N"));
    Import = Make("Import Task ...", "Import Task", "document-open", QKeySequence("Ctrl+O"));
    Duplicate = Make("Duplicate Task ...", "Duplicate", "edit-copy");
    Edit = Make("Edit Task ...", "Edit Task", "document-properties", QKeySequence("Alt+Return"));
    // Delete keeps Del for the whole window; what a press does depends on which view has the
    // focus.
    Delete = Make("Delete Task ...", "Delete", "edit-delete", QKeySequence::Delete);
    Refresh = Make("Refresh Task List", "Refresh", "view-refresh", QKeySequence("F5"));
    // setShortcuts replaces the single F5 given to Make, so F5 and Ctrl+R both refresh.
    Refresh->setShortcuts({QKeySequence("F5"), QKeySequence("Ctrl+R")});
    StartBackup =
        Make("Start Backup ...", "Start Backup", "media-playback-start", QKeySequence("Ctrl+B"));
    Execute = Make("Execute Task", "Execute Task", "system-run", QKeySequence("Ctrl+F5"));
    Stop = Make("Stop", "Stop", "process-stop", QKeySequence("Esc"));
    Restore = Make("Restore ...", "Restore", "document-revert");
    RestoreTo = Make("Restore To ...", "Restore To ...", "document-save-as");
    LocalFiles = Make("Local Files Panel", "Local Files", "folder");
    // Checkable, so the mark can follow whether the panel is shown; the window sets it.
    LocalFiles->setCheckable(true);
    ViewLog = Make("Log Window", "View Logs", "text-x-generic");
    // Checkable for the same reason: the mark follows whether the log window is shown.
    ViewLog->setCheckable(true);
    Options = Make("Options ...", "&Options", "preferences-system");
    Decrypt = Make("Decrypt Archive", "&Decrypt Archive", "dialog-password");
    WelcomeScreen = Make("Welcome Screen", "Welcome Screen", "go-home", QKeySequence("Ctrl+W"));
    Close = Make("&Close", "&Close", "application-exit", QKeySequence("Ctrl+X"));
    About = Make("About ...", "About ...", "help-about");
    HelpContents =
        Make("Help Contents", "Help Contents", "help-contents", QKeySequence::HelpContents);
    OnlineSupport = Make("Online Support", "Online Support", "help-faq");
    SendFeedback = Make("Send Feedback", "Send Feedback", "mail-send");
    VisitWebsite = Make("Visit Website", "Visit Website", "internet-web-browser");
    EntryRefresh = Make("Refresh", "Refresh", "view-refresh");
    EntryRestore = Make("Restore", "Restore", "document-revert");
    EntryRestoreTo = Make("Restore To ...", "Restore To ...", "document-save-as");
    EntryExecute = Make("&Execute", "&Execute", "system-run");
    EntryStop = Make("&Stop", "&Stop", "process-stop");
    EntryRemove = Make("Remove", "Remove", "list-remove", QKeySequence::Delete);
    ToolStart = Make("Start Backup", "Start Backup", "media-playback-start");
    PopupDecrypt = Make("&Decrypt Archive", "&Decrypt Archive", "dialog-password");
    // Del means the contents' Remove only while the contents view has the
    // focus; the window decides (one shortcut, one meaning).
    EntryRemove->setShortcut({});
    BuildMenus(window);
    BuildToolBars(window);
    BuildPopups(window);
}

QAction* MainActions::Make(const QString& menuCaption, const QString& toolCaption, const char* icon,
                           const QKeySequence& shortcut) {
    // Each action is a child of this object and is destroyed with it.
    auto* action = new QAction(ActionIcon(icon), menuCaption, this);
    action->setIconText(toolCaption);
    action->setShortcut(shortcut);
    // A window shortcut works only while the action sits in a widget of the active window, which
    // is why the window adds Stop and Execute to itself.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

void MainActions::BuildMenus(QMainWindow& window) {
    QMenu* task = window.menuBar()->addMenu("&Task");
    task->addActions({NewBackup, NewSync, Edit, Duplicate, Delete});
    task->addSeparator();
    task->addActions({StartBackup, Restore, RestoreTo, Import});
    task->addSeparator();
    task->addAction(Decrypt);
    task->addSeparator();
    task->addAction(Options);
    task->addSeparator();
    task->addAction(Close);
    QMenu* view = window.menuBar()->addMenu("&View");
    view->addActions({Refresh, LocalFiles, ViewLog});
    view->addSeparator();
    view->addAction(WelcomeScreen);
    QMenu* help = window.menuBar()->addMenu("&Help");
    help->addActions({HelpContents, OnlineSupport, SendFeedback});
    help->addSeparator();
    help->addActions({VisitWebsite, About});
}

void MainActions::BuildToolBars(QMainWindow& window) {
    TaskTools = window.addToolBar("Tasks");
    TaskTools->setObjectName("taskTools");
    TaskTools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TaskTools->setMovable(false);
    // "New Sync" is on the tool bar but hidden.
    TaskTools->addActions({NewBackup, Edit, Delete, Refresh});
    TaskTools->addSeparator();
    // ToolStart rather than StartBackup: the window switches its caption and icon to "Stop" while
    // the task runs.
    TaskTools->addActions({ToolStart, Restore, Import});
    TaskTools->addSeparator();
    TaskTools->addActions({Options, ViewLog});
    // One width for the buttons, whatever their words.
    for (QAction* action : TaskTools->actions())
        if (QWidget* button = TaskTools->widgetForAction(action))
            button->setMinimumWidth(76);
    // Not placed in the window's tool bar areas: the window puts this bar into the contents pane,
    // above the tree.
    ContentsTools = new QToolBar("Items in Task", &window);
    ContentsTools->setObjectName("contentsTools");
    ContentsTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Small 16-pixel icons with the text beside them keep the bar low above the contents.
    ContentsTools->setIconSize(QSize(16, 16));
    ContentsTools->addActions({EntryRestore, EntryRestoreTo});
    ContentsTools->addSeparator();
    ContentsTools->addActions({EntryRefresh, EntryRemove, EntryExecute, EntryStop});
}

void MainActions::BuildPopups(QMainWindow& window) {
    // Both pop-ups are shown by the window at the point of a right click; they are children of the
    // window, not of this object.
    TaskPopup = new QMenu(&window);
    TaskPopup->addActions({NewBackup, NewSync});
    TaskPopup->addSeparator();
    TaskPopup->addActions({Refresh, Execute, StartBackup, Restore, Stop, Delete});
    TaskPopup->addSeparator();
    TaskPopup->addAction(Edit);
    TaskPopup->addSeparator();
    TaskPopup->addAction(PopupDecrypt);
    ContentsPopup = new QMenu(&window);
    ContentsPopup->addActions({EntryRestore, EntryRestoreTo, EntryExecute, EntryStop});
    ContentsPopup->addSeparator();
    ContentsPopup->addActions({EntryRefresh, EntryRemove});
    // Esc and Ctrl+F5 work without the pop-up menu: their actions belong
    // to the window too.
    window.addActions({Stop, Execute});
}

} // namespace kelvo::ui
