#pragma once

#include <QKeySequence>
#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace kelvo::ui {

// The task window's commands with their captions and shortcuts, and the
// menus, tool bars and pop-ups that show them in their order. The window
// connects them and sets their states.
class MainActions : public QObject {
    Q_OBJECT
public:
    explicit MainActions(QMainWindow& window);

    // Task commands: menu caption / tool bar caption.
    QAction *NewBackup, *NewSync, *Import, *Duplicate, *Edit, *Delete, *Refresh;
    QAction *StartBackup, *Execute, *Stop, *Restore, *RestoreTo;
    QAction *LocalFiles, *ViewLog, *Options, *Decrypt, *WelcomeScreen, *Close;
    QAction *About, *HelpContents, *OnlineSupport, *SendFeedback, *VisitWebsite;
    // The contents view's commands.
    QAction *EntryRefresh, *EntryRestore, *EntryRestoreTo, *EntryExecute, *EntryStop, *EntryRemove;
    // The task tool bar's start button and the pop-up's decrypt item, which
    // follow the selection separately.
    QAction *ToolStart, *PopupDecrypt;

    QToolBar* TaskTools;
    QToolBar* ContentsTools;
    QMenu* TaskPopup;
    QMenu* ContentsPopup;

private:
    QAction* Make(const QString& menuCaption, const QString& toolCaption, const char* icon,
                  const QKeySequence& shortcut = {});
    void BuildMenus(QMainWindow& window);
    void BuildToolBars(QMainWindow& window);
    void BuildPopups(QMainWindow& window);
};

} // namespace kelvo::ui
