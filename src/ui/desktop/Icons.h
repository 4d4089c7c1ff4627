#pragma once

#include <QIcon>
#include <QStyle>

namespace kelvo::ui {

// The pictures of the program: from the desktop's icon theme where it has
// them, else the ones we ship, else the style's; never an empty icon.
QIcon ThemeIcon(const char* themeName, QStyle::StandardPixmap fallback);
// A command's icon by its theme name, with the style's picture for it where
// the desktop has no theme.
QIcon ActionIcon(const char* themeName);
QIcon ProgramIcon();
// The row icon of a task by its destination kind.
QIcon DestinationIcon(int64_t kind);
// The status bar's picture: 1 processing, 2 done, 3 error; 0 none.
QIcon StatusIcon(int code, bool warningsOnly = false);

} // namespace kelvo::ui
