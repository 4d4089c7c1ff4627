#pragma once

#include "forms/EditorPage.h"

class QComboBox;
class QLabel;

namespace kelvo::ui {

// The synchronization's "Options": its direction, and for mirroring what
// happens to files of the same name.
class SyncOptionsPage : public EditorPage {
    Q_OBJECT
public:
    SyncOptionsPage(KBT& task, QWidget* parent);
    QString Id() const override { return "options"; }
    QString Caption() const override { return "Options"; }

protected:
    void Show() override;

private:
    QComboBox *type_, *collision_;
    QLabel* collisionLabel_;
};

} // namespace kelvo::ui
