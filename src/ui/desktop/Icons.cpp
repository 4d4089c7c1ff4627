#include "desktop/Icons.h"

#include "files/FD.h"

#include <QApplication>

namespace kelvo::ui {

namespace {

QIcon Shipped(const char* name) {
    return QIcon(QString(":/icons/%1.svg").arg(name));
}

} // namespace

QIcon ThemeIcon(const char* themeName, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(themeName, QApplication::style()->standardIcon(fallback));
}

QIcon ProgramIcon() {
    return Shipped("kelvobackup");
}

QIcon DestinationIcon(int64_t kind) {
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

QIcon StatusIcon(int code) {
    switch (code) {
    case 1:
        return Shipped("status-processing");
    case 2:
        return Shipped("status-done");
    case 3:
        return Shipped("status-error");
    default:
        return {};
    }
}

} // namespace kelvo::ui
