#pragma once

#include <QDialog>

class QLineEdit;

namespace kelvo::ui {

// The password a run needs and does not have, under the caption of its kind
// ("FTP Password", "ZIP Security", "Decrypt password").
class PasswordPrompt : public QDialog {
    Q_OBJECT
public:
    explicit PasswordPrompt(const QString& caption, QWidget* parent = nullptr);
    QString Password() const;

    // Tests: the next prompt answers this at once (an empty text: Enter in
    // an empty field).
    static void SetNextAnswer(const QString& answer);
    // Asks, or takes the answer set in advance.
    static QString Ask(const QString& caption, QWidget* parent = nullptr);

private:
    void Ok();
    QLineEdit* field_;
};

} // namespace kelvo::ui
