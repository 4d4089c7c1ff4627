#pragma once

#include <QWidget>
#include <optional>
#include <string>

namespace kelvo {
class KBT;
}

namespace kelvo::ui {

// A fault a page found: the setting's key (as the core's checks name it)
// and what to tell the user.
struct PageProblem {
    std::string Field;
    std::string Message;
    bool Warning = false;
};

// One page of a task editor: it shows the task being edited and stores each
// change the user makes through the core's rules, then says Changed so that
// every page shows the task again. A page holds widgets and nothing else.
class EditorPage : public QWidget {
    Q_OBJECT
public:
    EditorPage(KBT& task, QWidget* parent) : QWidget(parent), task_(task) {}

    virtual QString Id() const = 0;
    virtual QString Caption() const = 0;
    // Shows the task; changes made while it loads are not the user's.
    void Load() {
        loading_ = true;
        Show();
        loading_ = false;
    }
    // The input that holds the setting the core's check named; none when it
    // is not on this page.
    virtual QWidget* WidgetFor(const std::string& field) {
        (void)field;
        return nullptr;
    }
    // What the page checks of its own inputs beyond the task (two password
    // fields that must agree); none when it may be left.
    virtual std::optional<PageProblem> CheckInputs() { return std::nullopt; }
    // The editor saves: what the page keeps until then goes into the task.
    virtual void Commit() {}

Q_SIGNALS:
    void Changed();

protected:
    virtual void Show() = 0;
    bool Loading() const { return loading_; }
    // A user's change went into the task.
    void Stored() {
        if (!loading_)
            Q_EMIT Changed();
    }

    KBT& task_;

private:
    bool loading_ = false;
};

} // namespace kelvo::ui
