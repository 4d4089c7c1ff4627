/*
 * Builds the program's icons from three sources: the desktop's icon theme, pictures shipped in the
 * Qt resources under :/icons, and the current style's standard pixmaps. A theme lookup always
 * carries a style pixmap as its fallback. The program, destination and status icons come from the
 * shipped pictures alone.
 */
#include "desktop/Icons.h"

#include "files/FD.h"

#include <QApplication>
#include <string_view>
#include <utility>

namespace kelvo::ui {

namespace {

QIcon Shipped(const char* name) {
    // The picture is read from the Qt resource path :/icons/NAME.svg.
    return QIcon(QString(":/icons/%1.svg").arg(name));
}

} // namespace

QIcon ThemeIcon(const char* themeName, QStyle::StandardPixmap fallback) {
    // The style's pixmap is used only when the theme has no icon of that name.
    return QIcon::fromTheme(themeName, QApplication::style()->standardIcon(fallback));
}

QIcon ActionIcon(const char* themeName) {
    static const std::pair<const char*, QStyle::StandardPixmap> fallbacks[] = {
        {"document-new", QStyle::SP_FileIcon},
        {"folder-new", QStyle::SP_FileDialogNewFolder},
        {"document-open", QStyle::SP_DialogOpenButton},
        {"edit-copy", QStyle::SP_FileLinkIcon},
        {"document-properties", QStyle::SP_FileDialogDetailedView},
        {"edit-delete", QStyle::SP_TrashIcon},
        {"view-refresh", QStyle::SP_BrowserReload},
        {"media-playback-start", QStyle::SP_MediaPlay},
        {"system-run", QStyle::SP_CommandLink},
        {"process-stop", QStyle::SP_BrowserStop},
        {"document-revert", QStyle::SP_ArrowBack},
        {"document-save-as", QStyle::SP_DialogSaveButton},
        {"document-save", QStyle::SP_DialogSaveButton},
        {"folder", QStyle::SP_DirIcon},
        {"text-x-generic", QStyle::SP_FileDialogContentsView},
        {"preferences-system", QStyle::SP_ComputerIcon},
        {"dialog-password", QStyle::SP_MessageBoxWarning},
        {"go-home", QStyle::SP_DirHomeIcon},
        {"go-top", QStyle::SP_TitleBarShadeButton},
        {"application-exit", QStyle::SP_DialogCloseButton},
        {"window-close", QStyle::SP_DialogCloseButton},
        {"edit-clear", QStyle::SP_DialogResetButton},
        {"help-about", QStyle::SP_MessageBoxInformation},
        {"help-contents", QStyle::SP_DialogHelpButton},
        {"help-faq", QStyle::SP_MessageBoxQuestion},
        {"mail-send", QStyle::SP_DialogYesButton},
        {"internet-web-browser", QStyle::SP_DriveNetIcon},
        {"list-remove", QStyle::SP_DialogDiscardButton},
    };
    // The table is searched one entry at a time by name; a name it lacks falls back to the generic
    // file pixmap.
    for (const auto& [name, fallback] : fallbacks)
        if (std::string_view(name) == themeName)
            return ThemeIcon(themeName, fallback);
    return ThemeIcon(themeName, QStyle::SP_FileIcon);
}

QIcon ProgramIcon() {
    return Shipped("kelvobackup");
}

QIcon DestinationIcon(int64_t kind) {
    // Any kind not listed here gets the local destination picture.
    switch (kind) {
    case kRemovableDisk:
        return Shipped("dest-removable");
    case kLanFolder:
        return Shipped("dest-lan");
    case kFtpServer:
        return Shipped("dest-ftp");
    case kOpticalDisc:
        return Shipped("dest-disc");
    default:
        return Shipped("dest-local");
    }
}

QIcon StatusIcon(int code, bool warningsOnly) {
    // This is checked before the switch so that error code 3 becomes the warning picture when
    // warningsOnly is set.
    if (code == 3 && warningsOnly)
        return Shipped("status-warning");
    switch (code) {
    case 1:
        return Shipped("status-processing");
    case 2:
        return Shipped("status-done");
    case 3:
        return Shipped("status-error");
    default:
        // Code 0 and any code not listed give an empty icon.
        return {};
    }
}

} // namespace kelvo::ui
