#pragma once

#include <QApplication>
#include <exception>

namespace kelvo::ui {

// The program's application object: an error that escapes the handling of
// an event is shown in the error window, and the program goes on.
class ProgramApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the error window for an error raised while the object worked.
void ShowApplicationError(const QObject* sender, const std::exception& error);
// Tests: the text of the last error window, empty when none was opened.
QString LastApplicationError();

} // namespace kelvo::ui
