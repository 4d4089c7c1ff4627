/*
 * Keeps one MasksSideWindow shared by several mask fields. Add wires each field's button to
 * Toggle. Toggle closes a visible window, or rebuilds it when the field uses another list file,
 * then points it at that field, docks it and shows it. The window's Closed signal reaches Closed,
 * which sets every button back to ">>" and schedules the window's deletion. side_ is a QPointer,
 * so it reads null once the window is gone.
 */
#include "pickers/MaskSideToggle.h"

#include <QLineEdit>
#include <QPushButton>

namespace kelvo::ui {

MaskSideToggle::MaskSideToggle(QWidget* owner) : QObject(owner), owner_(owner) {}

MaskSideToggle::~MaskSideToggle() {
    delete side_;
}

void MaskSideToggle::Add(QPushButton* button, QLineEdit* field, MasksSideWindow::Target target,
                         std::string listFile) {
    fields_.push_back({button, field, target, std::move(listFile)});
    // The lambda gets a copy, because a reference into fields_ would dangle once a later push_back
    // reallocates the vector.
    const Field added = fields_.back();
    connect(button, &QPushButton::clicked, this, [this, added] { Toggle(added); });
}

void MaskSideToggle::Toggle(const Field& field) {
    if (side_ && side_->isVisible()) {
        side_->close();
        return;
    }
    // Each field may have its own list.
    if (side_ && shownList_ != field.ListFile)
        delete side_;
    if (!side_) {
        side_ = new MasksSideWindow(owner_->window(), field.ListFile);
        shownList_ = field.ListFile;
        side_->EditLists = [this] {
            if (EditLists)
                EditLists();
        };
        connect(side_, &MasksSideWindow::Closed, this, &MaskSideToggle::Closed);
    }
    side_->SetTarget(field.Target, field.Edit);
    side_->Dock();
    side_->show();
    for (const Field& other : fields_)
        other.Button->setText(">>");
    field.Button->setText("<<");
}

void MaskSideToggle::Closed() {
    for (const Field& field : fields_)
        field.Button->setText(">>");
    if (side_)
        side_->deleteLater();
}

void MaskSideToggle::Close() {
    if (side_)
        side_->close();
}

} // namespace kelvo::ui
