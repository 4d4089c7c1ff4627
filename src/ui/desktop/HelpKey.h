#pragma once

class QWidget;

namespace kelvo::ui {

// F1 in the window opens its help topic's page.
void AddHelpKey(QWidget& window, const char* topic);

} // namespace kelvo::ui
