/*
 * Turns an exception that escapes event delivery into the error window. ProgramApplication::notify
 * catches it around QApplication::notify. ShowApplicationError builds the text from the receiver's
 * class name, its path of object names and the message, and keeps that text in lastError for
 * LastApplicationError.
 */
#include "program/ApplicationErrors.h"

#include "app/ApplicationError.h"
#include "program/QtText.h"
#include "windows/ReportWindow.h"

namespace kelvo::ui {

namespace {

QString lastError;

QString NamePath(const QObject* sender) {
    QString path;
    // Names are joined by dots from the topmost ancestor down: "btnOk" inside "TfrmMain" gives
    // "TfrmMain.btnOk".
    for (const QObject* object = sender; object; object = object->parent())
        path = object->objectName() + (path.isEmpty() ? "" : ".") + path;
    return path;
}

} // namespace

void ShowApplicationError(const QObject* sender, const std::exception& error) {
    const std::string className = sender ? sender->metaObject()->className() : "";
    lastError = Q(ApplicationErrorText(className, S(NamePath(sender)),
                                       sender ? S(sender->objectName()) : "", error.what()));
    ReportWindow::Open(Q(ApplicationErrorCaption()), lastError);
}

QString LastApplicationError() {
    return lastError;
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowApplicationError(receiver, error);
    } catch (...) {
        ShowApplicationError(receiver, std::runtime_error("unknown error"));
    }
    // After an error, the event is reported as not handled.
    return false;
}

} // namespace kelvo::ui
