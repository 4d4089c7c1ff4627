#pragma once

#include <QString>

namespace kelvo::ui {

// Plays a sound file through the desktop's sound player, without waiting;
// a missing file or a desktop without a player plays nothing.
void PlaySound(const QString& file);

} // namespace kelvo::ui
