/*
 * Asks for a file to save, a file to open or an existing folder through Qt's file dialogs, unless
 * a name was set in advance, which answers the next call of any of the three.
 */
#include "dialogs/FileDialog.h"

#include <QFileDialog>
#include <optional>

namespace kelvo::ui {

namespace {

std::optional<QString> nextName;

// Taking the name clears it, so one preset answers exactly one call.
std::optional<QString> TakeNext() {
    std::optional<QString> name = nextName;
    nextName.reset();
    return name;
}

} // namespace

QString FileDialog::SaveFileName(QWidget* parent, const QString& caption, const QString& name,
                                 const QString& filter, const QString& suffix) {
    if (auto next = TakeNext())
        return *next;
    QFileDialog dialog(parent, caption, name, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt appends this suffix when the typed name has none.
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(name);
    // The dialog asks before it replaces a file.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString FileDialog::OpenFileName(QWidget* parent, const QString& caption, const QString& filter) {
    if (auto next = TakeNext())
        return *next;
    // An empty string means the user cancelled.
    return QFileDialog::getOpenFileName(parent, caption, {}, filter);
}

QString FileDialog::ExistingFolder(QWidget* parent, const QString& caption) {
    if (auto next = TakeNext())
        return *next;
    return QFileDialog::getExistingDirectory(parent, caption);
}

void FileDialog::SetNextFileName(const QString& name) {
    nextName = name;
}

} // namespace kelvo::ui
