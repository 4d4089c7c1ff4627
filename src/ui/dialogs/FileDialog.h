#pragma once

#include <QString>

class QWidget;

namespace kelvo::ui {

// Every file and folder the user picks goes through here, so that a test can
// give the next name in advance (an empty name is a cancelled dialog).
class FileDialog {
public:
    static QString SaveFileName(QWidget* parent, const QString& caption, const QString& name,
                                const QString& filter, const QString& suffix);
    static QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter);
    static QString ExistingFolder(QWidget* parent, const QString& caption);

    static void SetNextFileName(const QString& name);
};

} // namespace kelvo::ui
