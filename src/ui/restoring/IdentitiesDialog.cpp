/*
 * Shows a table with one row per identity stored in the backup. Each row has a combo box of this
 * machine's identities and one of actions, over an IdentityView that holds the choices. A change
 * in either box goes to the view; the row is then redrawn from the view, which may change the
 * other cell too, and OK is enabled or disabled from the view's CanAccept. Mapping asks the view
 * for the result and gives it a generator for new identifiers.
 */
#include "restoring/IdentitiesDialog.h"

#include "dialogs/DialogButtons.h"
#include "program/QtText.h"
#include "task/TaskName.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// Items are added in the vector's order, so an item's index is the choice's index in the vector.
QComboBox* Choices(QWidget* parent, const std::vector<std::string>& choices, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const std::string& choice : choices)
        box->addItem(Q(choice));
    return box;
}

} // namespace

IdentitiesDialog::IdentitiesDialog(IdentityView view, QWidget* parent)
    : QDialog(parent), view_(std::move(view)) {
    setWindowTitle("Outlook Express Identities");
    setObjectName("TfrmIdentities");
    auto* text = new QLabel("Please select the identities to restore to.\nRestoring an identity "
                            "will replace all selected items (settings, mails, etc.) from the "
                            "current identity with the exact image from the backup.",
                            this);
    text->setWordWrap(true);
    // The view's column constants index this three-column table directly, as do the cell calls
    // below.
    table_ = new QTableWidget(static_cast<int>(view_.Rows()), 3, this);
    table_->setObjectName("twIdentities");
    table_->setHorizontalHeaderLabels({"Backup Identity", "Current Identity", "Action"});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    for (int row = 0; row < table_->rowCount(); ++row) {
        const auto at = static_cast<size_t>(row);
        auto* stored = new QTableWidgetItem(Q(view_.Text(at, IdentityView::kBackupIdentity)));
        stored->setToolTip(Q(view_.Hint(at, IdentityView::kBackupIdentity)));
        // Read-only: the item can be selected but not edited.
        stored->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(row, IdentityView::kBackupIdentity, stored);
        auto* current =
            Choices(table_, view_.CurrentChoices(), "cmbCurrent" + QString::number(row));
        auto* action =
            Choices(table_, IdentityView::ActionChoices(), "cmbAction" + QString::number(row));
        table_->setCellWidget(row, IdentityView::kCurrentIdentity, current);
        table_->setCellWidget(row, IdentityView::kAction, action);
        ShowRow(row);
        // activated fires only on a user's choice, not when ShowRow sets the text, so redrawing
        // the row does not call this again. The box's index is the index of the choice in the
        // view's list.
        connect(current, &QComboBox::activated, this, [this, row, at](int choice) {
            view_.ChooseCurrent(at, static_cast<size_t>(choice));
            ShowRow(row);
            Changed();
        });
        // The action goes to the view by its text, not by its index.
        connect(action, &QComboBox::activated, this, [this, row, at, action] {
            view_.ChooseAction(at, S(action->currentText()));
            ShowRow(row);
            Changed();
        });
    }
    QDialogButtonBox* buttons = OkCancel(*this);
    ok_ = OkButton(*buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons);
    resize(560, 320);
    // Sets OK's first state from the view before any choice is made.
    Changed();
}

// The row as the view has it: a current identity, or "-" with a new one.
void IdentitiesDialog::ShowRow(int row) {
    const auto at = static_cast<size_t>(row);
    auto* current =
        static_cast<QComboBox*>(table_->cellWidget(row, IdentityView::kCurrentIdentity));
    auto* action = static_cast<QComboBox*>(table_->cellWidget(row, IdentityView::kAction));
    // setCurrentText selects the item that has this text, if there is one.
    current->setCurrentText(Q(view_.Text(at, IdentityView::kCurrentIdentity)));
    current->setToolTip(Q(view_.Hint(at, IdentityView::kCurrentIdentity)));
    action->setCurrentText(Q(view_.Text(at, IdentityView::kAction)));
}

// OK only while no two rows name one identity of this machine.
void IdentitiesDialog::Changed() {
    ok_->setEnabled(view_.CanAccept());
}

IdentityMapping IdentitiesDialog::Mapping() const {
    // The view calls the generator for each row that needs a new identifier.
    return view_.Accept([] { return NewGuidText(); });
}

} // namespace kelvo::ui
