#pragma once

#include "forms/EditorPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kelvo::ui {

// The synchronization's "General": name, description, priority, the
// task's switch and the notification address.
class SyncGeneralPage : public EditorPage {
    Q_OBJECT
public:
    SyncGeneralPage(KBT& task, QWidget* parent);
    QString Id() const override { return "general"; }
    QString Caption() const override { return "General"; }
    QWidget* WidgetFor(const std::string& field) override;

protected:
    void Show() override;

private:
    QLineEdit *name_, *description_, *email_;
    QComboBox* priority_;
    QCheckBox* enabled_;
};

} // namespace kelvo::ui
