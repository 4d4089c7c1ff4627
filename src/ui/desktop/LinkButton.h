#pragma once

#include <QPushButton>

class QLabel;

namespace kelvo::ui {

// A caption that acts like a link: flat, underlined while the mouse is over
// it; rich text allowed.
class LinkButton : public QPushButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString& caption, QWidget* parent = nullptr);
    QString Caption() const;
    // A picture left of the caption.
    void SetPicture(const QIcon& icon, int size);
    // White text, for a dark background.
    void SetOnDark(bool onDark);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    QSize sizeHint() const override;
    void changeEvent(QEvent* event) override;

private:
    void Underline(bool on);
    void Colour();
    QLabel* label_;
    bool onDark_ = false;
};

} // namespace kelvo::ui
