/*
 * Opens pages through a replaceable opener that defaults to the desktop's URL handler, and finds
 * the program's own help and shortcut files in a fixed list of folders.
 */
#include "desktop/Browser.h"

#include "app/HelpTopics.h"
#include "app/InternetShortcuts.h"
#include "app/StartupSettings.h"
#include "platform/ProgramFiles.h"
#include "program/QtText.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace kelvo::ui {

namespace {

std::function<bool(const QUrl&)>& Opener() {
    // Because the opener is a function-local static, the default is in place before the first
    // Open, and SetOpener replaces it for every later call.
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

} // namespace

bool Browser::Open(const QUrl& url) {
    return Opener()(url);
}

void Browser::SetOpener(std::function<bool(const QUrl&)> opener) {
    Opener() =
        opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QString Browser::ProgramFile(const QString& name) {
    // The folders are tried in order: install path, program files folder, then source
    // distribution. Empty ones are skipped, and the first folder that holds a regular file of that
    // name wins.
    for (const QString& folder :
         {Q(CurrentStartup().InstallPath), Q(ProgramFilesFolder()), QString(KELVO_SOURCE_DIST "/")})
        if (!folder.isEmpty() && QFileInfo(folder + name).isFile())
            return QDir::cleanPath(folder + name);
    return {};
}

bool Browser::OpenHelp(const QString& topic) {
    const std::string folder =
        FindHelpFolder(CurrentStartup().InstallPath, ProgramFilesFolder(), KELVO_SOURCE_HELP);
    if (folder.empty())
        return false;
    return Open(QUrl::fromLocalFile(Q(folder + "/" + HelpPageOf(S(topic)))));
}

bool Browser::OpenUrlFile(const QString& name) {
    const QString file = ProgramFile(name);
    const std::string address = file.isEmpty() ? std::string() : ShortcutAddress(S(file));
    return !address.empty() && Open(QUrl(Q(address)));
}

} // namespace kelvo::ui
