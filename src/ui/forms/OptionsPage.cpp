/*
 * Builds the task editor's options page as three group boxes: compression, encryption and backup
 * history. Most controls call a BackupForm rule that changes the task, then call Stored().
 * Handlers guarded by Loading() ignore the signals that Show() causes while it sets the controls
 * from BackupForm::OptionsOf. Radio choices go through OnChosen, so only the button that becomes
 * checked acts. passwordTyped_ stops Show() from overwriting what the user typed, and CheckInputs
 * copies the password into the archive only when a security is chosen.
 */
#include "forms/OptionsPage.h"

#include "dialogs/MessageBox.h"
#include "editors/BackupForm.h"
#include "log/MessageTable.h"
#include "program/QtText.h"
#include "task/KBT.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// Creates a radio owned by parent and gives it the given object name; the radios of one group box
// share that parent, so Qt makes them mutually exclusive.
QRadioButton* Radio(QWidget* parent, const char* name, const char* text) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    return radio;
}

QCheckBox* Box(QWidget* parent, const char* name, const char* text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// A radio's choice, taken only when it becomes the checked one.
template <typename Action> void OnChosen(QRadioButton* radio, QObject* owner, Action action) {
    // toggled fires for both the button losing the check and the one gaining it, and only the
    // gaining one runs action. The action is copied into the lambda. With owner as the connection
    // context, the connection ends when owner is destroyed.
    QObject::connect(radio, &QRadioButton::toggled, owner, [action](bool on) {
        if (on)
            action();
    });
}

} // namespace

// The boxes are stacked top to bottom, and the trailing stretch keeps them at the top when the
// page is taller than they are.
OptionsPage::OptionsPage(KBT& task, QWidget* parent) : EditorPage(task, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CompressionBox());
    layout->addWidget(EncryptionBox());
    layout->addWidget(HistoryBox());
    layout->addStretch();
}

QWidget* OptionsPage::CompressionBox() {
    auto* group = new QGroupBox("Compression", this);
    none_ = Radio(group, "rbNoCompression", "No compression");
    zip_ = Radio(group, "rbZipCompression", "Use Zip compression");
    quality_ = new QSlider(Qt::Horizontal, group);
    quality_->setObjectName("tbQuality");
    // The slider spans 1 to 9 between the Low and High labels; Show sets it from the view's
    // quality cast to int.
    quality_->setRange(1, 9);
    selfExtracting_ = Box(group, "cbSelfExtracting", "Self extracting archive");
    split_ = Box(group, "cbSplitArchive", "Split archives at:");
    splitSize_ = new QComboBox(group);
    splitSize_->setObjectName("comboSplitSize");
    // The list is editable, so a size that is not among SplitSizeChoices can be typed; BackupForm
    // parses the text when it is used.
    splitSize_->setEditable(true);
    for (const std::string& choice : BackupForm::SplitSizeChoices())
        splitSize_->addItem(Q(choice));
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(new QLabel("Low", group));
    qualityRow->addWidget(quality_);
    qualityRow->addWidget(new QLabel("High", group));
    auto* splitRow = new QHBoxLayout;
    splitRow->addWidget(split_);
    splitRow->addWidget(splitSize_, 1);
    auto* form = new QFormLayout(group);
    form->addRow(none_);
    form->addRow(zip_);
    form->addRow("Quality:", qualityRow);
    form->addRow(selfExtracting_);
    form->addRow(splitRow);
    // Choosing no compression also clears passwordTyped_, so the next Show fills or clears the
    // password fields from the task instead of keeping typed text.
    OnChosen(none_, this, [this] {
        BackupForm::ChooseCompression(task_, false);
        passwordTyped_ = false;
        Stored();
    });
    OnChosen(zip_, this, [this] {
        BackupForm::ChooseCompression(task_, true);
        Stored();
    });
    // Skipped while loading, so Show setting the slider does not write the value back into the
    // task.
    connect(quality_, &QSlider::valueChanged, this, [this](int value) {
        if (Loading())
            return;
        BackupForm::SetQuality(task_, value);
        Stored();
    });
    connect(selfExtracting_, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading())
            return;
        BackupForm::SetSelfExtracting(task_, on);
        Stored();
    });
    // The combo's current text goes with the switch, so turning splitting on stores whatever size
    // is shown at that moment.
    connect(split_, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading())
            return;
        BackupForm::SetSplit(task_, on, S(splitSize_->currentText()));
        Stored();
    });
    // Size edits are stored only while splitting is on; while it is off, the text stays in the
    // combo until the box is checked.
    connect(splitSize_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (Loading() || !split_->isChecked())
            return;
        BackupForm::SetSplit(task_, true, S(text));
        Stored();
    });
    return group;
}

QWidget* OptionsPage::EncryptionBox() {
    auto* group = new QGroupBox("Encryption", this);
    noEncryption_ = Radio(group, "rbNoEncryption", "No encryption");
    zipPassword_ = Radio(group, "rbZipPassword", "Zip password protection");
    aes_ = Radio(group, "rbAesEncryption", "AES encryption");
    password_ = new QLineEdit(group);
    password_->setObjectName("editEnterPassword");
    retype_ = new QLineEdit(group);
    retype_->setObjectName("editRetypePassword");
    for (QLineEdit* field : {password_, retype_})
        field->setEchoMode(QLineEdit::Password);
    view_ = new QToolButton(group);
    view_->setObjectName("btnViewPassword");
    view_->setText("*");
    view_->setCheckable(true);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(password_);
    passwordRow->addWidget(view_);
    auto* form = new QFormLayout(group);
    form->addRow(noEncryption_);
    form->addRow(zipPassword_);
    form->addRow(aes_);
    form->addRow("Enter password:", passwordRow);
    form->addRow("Retype password:", retype_);
    // Each radio maps to the security name passed to ChooseSecurity. Show maps back the other way:
    // "AES" checks aes_, empty checks noEncryption_, and any other name checks zipPassword_.
    const std::pair<QRadioButton*, const char*> choices[] = {
        {noEncryption_, ""}, {zipPassword_, "Zip"}, {aes_, "AES"}};
    for (const auto& [radio, security] : choices)
        OnChosen(radio, this, [this, security = std::string(security)] {
            BackupForm::ChooseSecurity(task_, security);
            Stored();
        });
    connect(password_, &QLineEdit::textEdited, this, &OptionsPage::PasswordEdited);
    // Typing in the retype field only marks the fields as typed; unlike the first field, it never
    // asks for a security.
    connect(retype_, &QLineEdit::textEdited, this, [this] { passwordTyped_ = true; });
    // One toggle switches both fields between plain and masked text together.
    connect(view_, &QToolButton::toggled, this, [this](bool plain) {
        for (QLineEdit* field : {password_, retype_})
            field->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    });
    return group;
}

QWidget* OptionsPage::HistoryBox() {
    auto* group = new QGroupBox("Backup history", this);
    replace_ = Radio(group, "rbReplace", "Replace backup (replace the previous backup files)");
    stack_ = Radio(group, "rbStack",
                   "Stack backup (creates different stacked copies with version numbers)");
    incremental_ = Box(group, "checkVersionControl",
                       "Incremental backup with version control (backup only changed files)");
    differential_ = Box(group, "checkDifferentialBackup",
                        "Differential backup (delete files from current backup that don't exist "
                        "anymore in the source location)");
    keepLast_ = Box(group, "checkKeepOnlyTheLast", "Keep only the last");
    purge_ = new QSpinBox(group);
    purge_->setObjectName("edtPurge");
    purge_->setRange(1, 999);
    auto* keepRow = new QHBoxLayout;
    keepRow->addWidget(keepLast_);
    keepRow->addWidget(purge_);
    keepRow->addWidget(new QLabel("versions", group));
    keepRow->addStretch();
    auto* layout = new QVBoxLayout(group);
    // The widgets are placed in this order, not declaration order, so incremental and differential
    // appear between the replace and stack radios.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{replace_, incremental_, differential_, stack_})
        layout->addWidget(widget);
    layout->addLayout(keepRow);
    OnChosen(replace_, this, [this] {
        BackupForm::ChooseHistory(task_, false);
        Stored();
    });
    OnChosen(stack_, this, [this] {
        BackupForm::ChooseHistory(task_, true);
        Stored();
    });
    // SetIncremental returns a warning when the rules refuse the change; Refused shows it and
    // reloads the page from the task.
    connect(incremental_, &QCheckBox::toggled, this, [this](bool on) {
        if (!Loading())
            Refused(BackupForm::SetIncremental(task_, on));
    });
    connect(differential_, &QCheckBox::toggled, this, [this](bool on) {
        if (!Loading())
            Refused(BackupForm::SetDifferential(task_, on));
    });
    connect(keepLast_, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading())
            return;
        // Both the switch and the count go with each call, so a change to either control stores
        // the pair; the count also changes in the task when the switch is off.
        BackupForm::SetKeepLast(task_, on, purge_->value());
        Stored();
    });
    connect(purge_, &QSpinBox::valueChanged, this, [this](int value) {
        if (Loading())
            return;
        BackupForm::SetKeepLast(task_, keepLast_->isChecked(), value);
        Stored();
    });
    return group;
}

// A history box the rules refused: the warning, and the box as it was.
void OptionsPage::Refused(const std::optional<std::string>& warning) {
    // The warning is shown first, so the message appears while the box still shows the refused
    // state; Load() follows Stored() only when there was a warning.
    if (warning)
        MessageBox::Warn(this, window()->windowTitle(), Q(*warning));
    Stored();
    if (warning)
        Load();
}

// The first character typed while nothing encrypts asks for a zip password.
void OptionsPage::PasswordEdited(const QString& text) {
    passwordTyped_ = true;
    // Only non-empty text typed while the archive has no security calls PasswordTyped. Once a
    // security is set, later keystrokes just mark the fields as typed, and clearing the field
    // never changes the security.
    if (!text.isEmpty() && task_.FDestination.Archive.FSecurity.empty()) {
        BackupForm::PasswordTyped(task_);
        Stored();
    }
}

void OptionsPage::Show() {
    const BackupForm::OptionsView view = BackupForm::OptionsOf(task_);
    (view.Zip ? zip_ : none_)->setChecked(true);
    quality_->setValue(static_cast<int>(view.Quality));
    selfExtracting_->setChecked(view.SelfExtracting);
    split_->setChecked(view.Split);
    // The text is replaced only when the parsed sizes differ. Two spellings that parse to the same
    // size leave the user's text as typed.
    if (view.Split && BackupForm::ParseSplitSize(S(splitSize_->currentText())) !=
                          BackupForm::ParseSplitSize(view.SplitText))
        splitSize_->setCurrentText(Q(view.SplitText));
    for (QWidget* control : std::initializer_list<QWidget*>{quality_, selfExtracting_})
        control->setEnabled(view.ZipControls);
    split_->setEnabled(view.SplitBox);
    // The tooltip appears only when zip is chosen but splitting is unavailable, and tells why the
    // box is disabled.
    split_->setToolTip(view.Zip && !view.SplitBox ? Q(Msg("_EncryptedNotSplit")) : QString());
    splitSize_->setEnabled(view.SplitList);
    (view.Security == "AES"  ? aes_
     : view.Security.empty() ? noEncryption_
                             : zipPassword_)
        ->setChecked(true);
    // With no security, both fields are emptied and the typed flag is reset. With a security, both
    // fields show the task's password unless the user's typing is being kept.
    if (view.Security.empty()) {
        password_->clear();
        retype_->clear();
        passwordTyped_ = false;
    } else if (!passwordTyped_) {
        password_->setText(Q(task_.FDestination.Archive.FPassword));
        retype_->setText(Q(task_.FDestination.Archive.FPassword));
    }
    (view.Stack ? stack_ : replace_)->setChecked(true);
    incremental_->setChecked(view.Incremental);
    differential_->setChecked(view.Differential);
    incremental_->setEnabled(view.HistoryBoxes);
    differential_->setEnabled(view.HistoryBoxes);
    keepLast_->setChecked(view.KeepLast);
    keepLast_->setEnabled(view.KeepLastBox);
    purge_->setValue(static_cast<int>(view.Purge));
    purge_->setEnabled(view.PurgeNumber);
}

// On a mismatch the retype field is cleared and the problem names "archive.password", which
// WidgetFor maps to the password edit. With no security, the task's stored password is left
// unchanged.
std::optional<PageProblem> OptionsPage::CheckInputs() {
    if (const std::optional<std::string> problem =
            BackupForm::PasswordProblem(S(password_->text()), S(retype_->text()))) {
        retype_->clear();
        return PageProblem{"archive.password", *problem, false};
    }
    if (!task_.FDestination.Archive.FSecurity.empty())
        task_.FDestination.Archive.FPassword = S(password_->text());
    return std::nullopt;
}

// Maps the field names carried by PageProblem to the control that holds them; any other name gives
// nullptr.
QWidget* OptionsPage::WidgetFor(const std::string& field) {
    if (field == "archive.password")
        return password_;
    if (field == "archive.split")
        return splitSize_;
    return nullptr;
}

} // namespace kelvo::ui
