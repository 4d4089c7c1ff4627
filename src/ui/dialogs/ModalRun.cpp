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
        // As the user's OK or Cancel, unless the handler ended the dialog
        // with its own buttons: a dialog that checks its fields on OK may
        // stay open.
        dialog.setResult(QDialog::Rejected);
        bool ended = false;
        const QMetaObject::Connection watch =
            QObject::connect(&dialog, &QDialog::finished, [&ended] { ended = true; });
        const bool ok = handler(dialog);
        QObject::disconnect(watch);
        if (!ended) {
            if (ok)
                dialog.accept();
            else
                dialog.reject();
        }
        return dialog.result() == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

void ModalRun::SetNextHandler(Handler handler) {
    NextHandler() = std::move(handler);
}

} // namespace kelvo::ui
