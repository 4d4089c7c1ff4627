/*
 * A flat push button whose face is a rich-text label in its own horizontal layout, optionally with
 * a picture on its left. The label's colour follows the enabled state and the dark-background
 * setting, and its underline follows the mouse.
 */
#include "desktop/LinkButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace kelvo::ui {

LinkButton::LinkButton(const QString& caption, QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setStyleSheet("QPushButton { border: none; text-align: left; padding: 2px 6px; }");
    label_ = new QLabel(caption, this);
    label_->setTextFormat(Qt::RichText);
    // The label lets clicks pass through to the button.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(label_);
    layout->addStretch();
    setAccessibleName(label_->text());
    Colour();
}

void LinkButton::Colour() {
    // A command that cannot be used yet reads grey.
    if (onDark_)
        label_->setStyleSheet("color: white; font-size: 14pt;");
    else
        label_->setStyleSheet(isEnabled() ? "color: #3a0a12;" : "color: #a0a0a0;");
}

void LinkButton::SetOnDark(bool onDark) {
    onDark_ = onDark;
    Colour();
}

void LinkButton::changeEvent(QEvent* event) {
    // The button is recoloured each time it is enabled or disabled, so the grey follows
    // setEnabled.
    if (event->type() == QEvent::EnabledChange)
        Colour();
    QPushButton::changeEvent(event);
}

void LinkButton::SetPicture(const QIcon& icon, int size) {
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(size, size));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Index 0 puts the picture left of the caption; each call adds one more picture.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, picture);
    static_cast<QHBoxLayout*>(layout())->setSpacing(10);
}

QString LinkButton::Caption() const {
    return label_->text();
}

QSize LinkButton::sizeHint() const {
    const QSize text = layout()->sizeHint();
    const QSize icon = QPushButton::sizeHint();
    // The layout's size is widened to the button's own size hint only when a QPushButton icon is
    // set, which SetPicture does not do.
    return text.expandedTo(icon.isValid() && !this->icon().isNull() ? icon : QSize());
}

void LinkButton::Underline(bool on) {
    QFont font = label_->font();
    font.setUnderline(on);
    label_->setFont(font);
}

void LinkButton::enterEvent(QEnterEvent* event) {
    // A disabled button gets no underline.
    Underline(isEnabled());
    QPushButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event) {
    Underline(false);
    QPushButton::leaveEvent(event);
}

} // namespace kelvo::ui
