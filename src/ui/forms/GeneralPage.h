#pragma once

#include "forms/EditorPage.h"

class QLineEdit;
class QPlainTextEdit;

namespace kelvo::ui {

// The task's name, the name of its set (which follows the name until the
// user changes it), a description and the address notifications go to.
class GeneralPage : public EditorPage {
    Q_OBJECT
public:
    GeneralPage(KBT& task, QWidget* parent);
    QString Id() const override { return "general"; }
    QString Caption() const override { return "General"; }
    QWidget* WidgetFor(const std::string& field) override;

protected:
    void Show() override;

private:
    void NameEdited(const QString& text);

    QLineEdit *name_, *set_, *email_;
    QPlainTextEdit* description_;
};

} // namespace kelvo::ui
