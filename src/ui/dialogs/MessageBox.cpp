/*
 * Puts up modal message boxes and returns the button pressed, with a test seam held in file-scope
 * state. A preset answer replaces the next question, an unattended mode answers unasked questions
 * with their default, and every question's title and text are kept for reading back. YesNo, Inform
 * and Warn all go through Ask; AskWithTimeout has its own path.
 */
#include "dialogs/MessageBox.h"

#include <QTimer>
#include <optional>

namespace kelvo::ui {

namespace {

std::optional<MessageBox::Button> nextAnswer;
QString lastTitle, lastText;
bool answerUnasked = false;

} // namespace

MessageBox::Button MessageBox::Ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                   const QString& text, Buttons buttons, Button defaultButton) {
    // Recorded before any answer, so LastTitle and LastText also report questions the seam
    // answered.
    lastTitle = title;
    lastText = text;
    if (nextAnswer) {
        const Button answer = *nextAnswer;
        nextAnswer.reset();
        return answer;
    }
    if (answerUnasked) {
        qWarning("unexpected question \"%s\": %s", qPrintable(title), qPrintable(text));
        return defaultButton;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // With standard buttons, exec returns the StandardButton that was pressed, hence the cast.
    return static_cast<Button>(box.exec());
}

bool MessageBox::YesNo(QWidget* parent, const QString& title, const QString& text, bool warning) {
    // A warning makes No the default, so Enter alone does not confirm it.
    return Ask(parent, warning ? QMessageBox::Warning : QMessageBox::Question, title, text,
               QMessageBox::Yes | QMessageBox::No,
               warning ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

void MessageBox::Inform(QWidget* parent, const QString& title, const QString& text) {
    Ask(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBox::Warn(QWidget* parent, const QString& title, const QString& text) {
    Ask(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBox::AskWithTimeout(QWidget* parent, const QString& title, const QString& text,
                                int seconds) {
    lastTitle = title;
    lastText = text;
    if (nextAnswer) {
        const Button answer = *nextAnswer;
        nextAnswer.reset();
        return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    box.setDefaultButton(QMessageBox::Ok);
    // The timer is parented to the box, so it dies with the box; zero or negative seconds wait one
    // second.
    QTimer::singleShot(std::chrono::seconds(std::max(seconds, 1)), &box,
                       [&box] { box.done(QMessageBox::Ok); });
    return box.exec() == QMessageBox::Ok;
}

void MessageBox::SetNextAnswer(Button answer) {
    nextAnswer = answer;
}
QString MessageBox::LastTitle() {
    return lastTitle;
}
QString MessageBox::LastText() {
    return lastText;
}

void MessageBox::AnswerUnexpected(bool on) {
    answerUnasked = on;
}

// Leaves the unattended mode as it was.
void MessageBox::Forget() {
    nextAnswer.reset();
    lastTitle.clear();
    lastText.clear();
}

} // namespace kelvo::ui
