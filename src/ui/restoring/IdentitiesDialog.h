#pragma once

#include "restore/IdentityView.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace kelvo::ui {

// "Outlook Express Identities": onto which identity of this machine each
// identity kept in the backup is restored, or a new one. A view over the
// core's identities view; asked by a restore run through its host.
class IdentitiesDialog : public QDialog {
    Q_OBJECT
public:
    IdentitiesDialog(IdentityView view, QWidget* parent);
    // The run's three lists, new identifiers made for "Create new identity".
    IdentityMapping Mapping() const;

private:
    void ShowRow(int row);
    void Changed();

    IdentityView view_;
    QTableWidget* table_;
    QPushButton* ok_;
};

} // namespace kelvo::ui
