#pragma once

#include <QUrl>
#include <functional>

namespace kelvo::ui {

// Pages the program opens with the desktop: help topics, the Internet
// shortcuts of the program folder, a new mail.
class Browser {
public:
    // The help page of a topic; false when no help folder can be found.
    static bool OpenHelp(const QString& topic);
    // "feedback.url", "backup.url": the address the file holds.
    static bool OpenUrlFile(const QString& name);
    static bool Open(const QUrl& url);

    // Tests: where pages go instead of the desktop's browser (none: back to it).
    static void SetOpener(std::function<bool(const QUrl&)> opener);
    // The folders searched for the program's own files (help, shortcuts).
    static QString ProgramFile(const QString& name);
};

} // namespace kelvo::ui
