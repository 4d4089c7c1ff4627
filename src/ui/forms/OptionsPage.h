#pragma once

#include "forms/EditorPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace kelvo::ui {

// Compression, encryption and history: each control changes the task through
// the core's rules, and the page shows what they made of it.
class OptionsPage : public EditorPage {
    Q_OBJECT
public:
    OptionsPage(KBT& task, QWidget* parent);
    QString Id() const override { return "options"; }
    QString Caption() const override { return "Options"; }
    QWidget* WidgetFor(const std::string& field) override;
    // The two password fields must agree; then the password is the task's.
    std::optional<PageProblem> CheckInputs() override;

protected:
    void Show() override;

private:
    QWidget* CompressionBox();
    QWidget* EncryptionBox();
    QWidget* HistoryBox();
    void Refused(const std::optional<std::string>& warning);
    void PasswordEdited(const QString& text);

    QRadioButton *none_, *zip_, *noEncryption_, *zipPassword_, *aes_, *replace_, *stack_;
    QSlider* quality_;
    QCheckBox *selfExtracting_, *split_, *incremental_, *differential_, *keepLast_;
    QComboBox* splitSize_;
    QLineEdit *password_, *retype_;
    QToolButton* view_;
    QSpinBox* purge_;
    bool passwordTyped_ = false; // the fields hold what the user typed, not the task's
};

} // namespace kelvo::ui
