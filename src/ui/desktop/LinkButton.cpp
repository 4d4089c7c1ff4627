#include "desktop/LinkButton.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kelvo::ui {

LinkButton::LinkButton(const QString& caption, QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setStyleSheet("QPushButton { border: none; text-align: left; padding: 2px 6px; }"
                  "QPushButton:disabled QLabel { color: gray; }");
    label_ = new QLabel(caption, this);
    label_->setTextFormat(Qt::RichText);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(label_);
    setAccessibleName(label_->text());
}

QString LinkButton::Caption() const {
    return label_->text();
}

QSize LinkButton::sizeHint() const {
    const QSize text = label_->sizeHint() + QSize(14, 6);
    const QSize icon = QPushButton::sizeHint();
    return text.expandedTo(icon.isValid() && !this->icon().isNull() ? icon : QSize());
}

void LinkButton::Underline(bool on) {
    QFont font = label_->font();
    font.setUnderline(on);
    label_->setFont(font);
}

void LinkButton::enterEvent(QEnterEvent* event) {
    Underline(isEnabled());
    QPushButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event) {
    Underline(false);
    QPushButton::leaveEvent(event);
}

} // namespace kelvo::ui
