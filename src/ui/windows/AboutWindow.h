#pragma once

#include <QDialog>

namespace kelvo::ui {

// The program's name, version and where to learn more.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    static QString VersionText();

Q_SIGNALS:
    void UrlFileRequested(const QString& name);
    void HelpRequested(const QString& topic);
};

} // namespace kelvo::ui
