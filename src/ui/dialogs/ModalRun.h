#pragma once

#include <QDialog>
#include <functional>

namespace kelvo::ui {

// Every picker and dialog a window opens runs through here, so that a test
// can work the next one as a user would and close it, instead of a modal
// loop that waits for a person.
class ModalRun {
public:
    // Shows the dialog modally; true when it ended with OK.
    static bool Exec(QDialog& dialog);

    // Tests: the next dialog is given to the handler, whose answer is the
    // dialog's (true for OK) unless it ended the dialog with its buttons.
    using Handler = std::function<bool(QDialog&)>;
    static void SetNextHandler(Handler handler);
};

} // namespace kelvo::ui
