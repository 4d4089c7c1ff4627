#include "dialogs/ModalRun.h"

namespace kelvo::ui {

namespace {

ModalRun::Handler& NextHandler() {
    static ModalRun::Handler handler;
    return handler;
}

} // namespace

bool ModalRun::Exec(QDialog& dialog) {
    if (ModalRun::Handler handler = std::exchange(NextHandler(), nullptr)) {
        const bool ok = handler(dialog);
        dialog.done(ok ? QDialog::Accepted : QDialog::Rejected);
        return ok;
    }
    return dialog.exec() == QDialog::Accepted;
}

void ModalRun::SetNextHandler(Handler handler) {
    NextHandler() = std::move(handler);
}

} // namespace kelvo::ui
