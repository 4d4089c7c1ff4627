/*
 * Base of the task editors: pages sit in a QStackedWidget, and a QTabBar, hidden in wizards, is
 * kept at the same position. Wizards get Back and Next buttons instead. A tab click, Back and Next
 * each ask the subclass's Leave about the current position before moving. TurnTo moves the stack
 * and the tabs together, updates the wizard buttons and then calls Turned. Problem tells the user
 * about a fault and turns to the first page that holds the field.
 */
#include "forms/EditorWindow.h"

#include "dialogs/MessageBox.h"
#include "forms/EditorPage.h"
#include "program/QtText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace kelvo::ui {

EditorWindow::EditorWindow(bool wizard, QWidget* parent) : QDialog(parent), wizard_(wizard) {
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("pages");
    tabs_->setVisible(!wizard_);
    stack_ = new QStackedWidget(this);
    // The position is read before the tab bar moves. A click on the tab already shown does
    // nothing, and other clicks turn the page only when Leave passes.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int position) {
        if (position != tabs_->currentIndex() && Leave(tabs_->currentIndex()))
            TurnTo(position);
    });
}

QWidget* EditorWindow::PageArea() {
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    layout->addWidget(stack_, 1);
    return area;
}

// Stack and tabs get the page in the same order, so one position serves both. index is the core's
// page number, kept apart from the position.
void EditorWindow::AddPage(int index, EditorPage* page) {
    pages_.push_back({index, page});
    stack_->addWidget(page);
    tabs_->addTab(page->Caption());
    connect(page, &EditorPage::Changed, this, &EditorWindow::ShowAll);
}

void EditorWindow::AddWizardButtons(QHBoxLayout* row) {
    back_ = new QPushButton("Back", this);
    back_->setObjectName("btnBack");
    next_ = new QPushButton("Next", this);
    next_->setObjectName("btnNext");
    next_->setDefault(true); // Enter goes on, as in any wizard
    row->addWidget(back_);
    row->addWidget(next_);
    connect(back_, &QPushButton::clicked, this, &EditorWindow::Back);
    connect(next_, &QPushButton::clicked, this, &EditorWindow::Next);
}

// Splits at the first ": ". For example, "path: Folder is empty" gives {"path", "Folder is
// empty"}; text without ": " gives an empty key and the whole text.
std::pair<std::string, std::string> EditorWindow::FieldAndMessage(const std::exception& error) {
    const std::string text = error.what();
    const size_t colon = text.find(": ");
    if (colon == std::string::npos)
        return {"", text};
    return {text.substr(0, colon), text.substr(colon + 2)};
}

EditorPage* EditorWindow::Page(const QString& id) const {
    for (const Placed& placed : pages_)
        if (placed.Page->Id() == id)
            return placed.Page;
    return nullptr;
}

int EditorWindow::Position() const {
    return stack_->currentIndex();
}

// Needs a page shown: with no pages, position -1 would index outside pages_.
int EditorWindow::CurrentPage() const {
    return pages_[static_cast<size_t>(Position())].Index;
}

void EditorWindow::TurnTo(int position) {
    stack_->setCurrentIndex(position);
    tabs_->setCurrentIndex(position);
    // Only wizards have these buttons: Back is off on the first page, and Next reads "Finish" on
    // the last.
    if (back_) {
        back_->setEnabled(position > 0);
        next_->setText(position + 1 == static_cast<int>(pages_.size()) ? "Finish" : "Next");
    }
    Turned(position);
}

bool EditorWindow::Problem(const std::string& field, const std::string& message, bool warning) {
    if (warning)
        MessageBox::Warn(this, windowTitle(), Q(message));
    else
        MessageBox::Inform(this, windowTitle(), Q(message));
    // The first page that names an input for the key wins; when none does, the page shown stays.
    for (size_t position = 0; position < pages_.size(); ++position)
        if (QWidget* input = pages_[position].Page->WidgetFor(field)) {
            TurnTo(static_cast<int>(position));
            input->setFocus();
            break;
        }
    return false;
}

void EditorWindow::Back() {
    if (Position() > 0 && Leave(Position()))
        TurnTo(Position() - 1);
}

void EditorWindow::Next() {
    const int position = Position();
    // On the last page Next calls Finish without Leave, so Finish must run its own checks.
    if (position + 1 == static_cast<int>(pages_.size()))
        return Finish();
    if (Leave(position))
        TurnTo(position + 1);
}

} // namespace kelvo::ui
