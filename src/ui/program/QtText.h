#pragma once

#include <QString>
#include <string>

namespace kelvo::ui {

// The core speaks UTF-8 std::string; Qt speaks QString.
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
inline QString Q(const char* text) {
    return QString::fromUtf8(text);
}
inline std::string S(const QString& text) {
    return text.toStdString();
}

} // namespace kelvo::ui
