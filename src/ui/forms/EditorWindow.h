#pragma once

#include <QDialog>
#include <exception>
#include <string>
#include <utility>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace kelvo::ui {

class EditorPage;

// What the task editors share: pages found by an identifier, tabs (edit)
// or Back and Next (a new task's wizard), a page checked before it is
// left, and a fault shown with the focus on the input it concerns.
class EditorWindow : public QDialog {
    Q_OBJECT
public:
    EditorWindow(bool wizard, QWidget* parent);

    EditorPage* Page(const QString& id) const;
    // The core's check answers "KEY: message": the key and the message.
    static std::pair<std::string, std::string> FieldAndMessage(const std::exception& error);
    // The page shown, by its number.
    int CurrentPage() const;

protected:
    void AddPage(int index, EditorPage* page);
    // The tabs over the pages.
    QWidget* PageArea();
    // The wizard's Back and Next, added to a row of buttons.
    void AddWizardButtons(QHBoxLayout* row);
    void TurnTo(int position);
    // A fault of a page: told, then the page of its input shown and the
    // input focused. Answers false, so that a check can return it.
    bool Problem(const std::string& field, const std::string& message, bool warning);
    // The page at a position may be left (its checks passed).
    virtual bool Leave(int position) = 0;
    // Next on the last page.
    virtual void Finish() = 0;
    // The page of a position turned to.
    virtual void Turned(int position) { (void)position; }
    // Every page shows the task again.
    virtual void ShowAll() = 0;

    struct Placed {
        int Index; // the page's number, as the core's checks count them
        EditorPage* Page;
    };
    const std::vector<Placed>& Pages() const { return pages_; }
    int Position() const;
    bool Wizard() const { return wizard_; }

private:
    void Back();
    void Next();

    bool wizard_;
    std::vector<Placed> pages_;
    QTabBar* tabs_;
    QStackedWidget* stack_;
    QPushButton *back_ = nullptr, *next_ = nullptr;
};

} // namespace kelvo::ui
