/*
 * Binds the help-contents key in a window to opening the help page of a topic.
 */
#include "desktop/HelpKey.h"

#include "desktop/Browser.h"

#include <QShortcut>
#include <QWidget>

namespace kelvo::ui {

void AddHelpKey(QWidget& window, const char* topic) {
    auto* key = new QShortcut(QKeySequence::HelpContents, &window);
    key->setContext(Qt::WindowShortcut);
    // Only the topic pointer is kept, so its text must outlive the window.
    QObject::connect(key, &QShortcut::activated, &window,
                     [topic] { Browser::OpenHelp(QString::fromUtf8(topic)); });
}

} // namespace kelvo::ui
