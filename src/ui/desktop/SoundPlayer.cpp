/*
 * Hands a sound file to the first command-line player found on the path, trying pw-play, then
 * paplay, then aplay, and returns at once without waiting for the player to finish.
 */
#include "desktop/SoundPlayer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kelvo::ui {

void PlaySound(const QString& file) {
    if (!QFileInfo(file).isFile())
        return;
    for (const char* player : {"pw-play", "paplay", "aplay"}) {
        const QString program = QStandardPaths::findExecutable(player);
        if (!program.isEmpty()) {
            QStringList arguments;
            // Only aplay is given -q, which keeps its output quiet.
            if (QString(player) == "aplay")
                arguments << "-q";
            QProcess::startDetached(program, arguments << QFileInfo(file).absoluteFilePath());
            return;
        }
    }
}

} // namespace kelvo::ui
