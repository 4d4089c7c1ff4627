#pragma once

#include <QMessageBox>
#include <QString>

namespace kelvo::ui {

// Every modal question of the program goes through here, so that a test can
// answer the next one in advance and read what was asked.
class MessageBox {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    static Button Ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                      const QString& text, Buttons buttons, Button defaultButton);
    static bool YesNo(QWidget* parent, const QString& title, const QString& text,
                      bool warning = false);
    static void Inform(QWidget* parent, const QString& title, const QString& text);
    static void Warn(QWidget* parent, const QString& title, const QString& text);
    // A notice that goes ahead by itself after the seconds unless cancelled:
    // true to go ahead.
    static bool AskWithTimeout(QWidget* parent, const QString& title, const QString& text,
                               int seconds);

    // Tests: the answer to the next question instead of a window.
    static void SetNextAnswer(Button answer);
    // The title and text of the last question, answered by a person or the seam.
    static QString LastTitle();
    static QString LastText();
    static void Forget();
    // Tests: a question no answer was set for is told as a warning and
    // answered with its default button, instead of waiting for a person.
    static void AnswerUnexpected(bool on);
};

} // namespace kelvo::ui
