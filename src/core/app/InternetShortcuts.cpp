/*
 * Builds the text of the uninstall Internet shortcut, writes it as a whole file, and reads the
 * address back out of any shortcut file.
 */
#include "app/InternetShortcuts.h"

#include "platform/FileIO.h"

#include <sstream>

namespace kelvo {

namespace {
constexpr const char* kUninstallPage = "https://www.kelvobackup.example/uninstall-feedback";
constexpr const char* kProductId = "KelvoBackup";
constexpr const char* kVersion = "1.0.3";
} // namespace

std::string UninstallShortcutText(int languageId) {
    // Each line ends in "\r\n", and the language id is written in decimal as the Lang query value.
    return std::string("[InternetShortcut]\r\nURL=") + kUninstallPage + "?ProductID=" + kProductId +
           "&Lang=" + std::to_string(languageId) + "&Ver=" + kVersion + "\r\n";
}

bool WriteUninstallShortcut(const std::string& folder, int languageId) {
    return WriteFileAtomically(folder + "uninstall.url", UninstallShortcutText(languageId));
}

std::string ShortcutAddress(const std::string& path) {
    const auto text = ReadWholeFile(path);
    if (!text)
        return {};
    std::istringstream lines(*text);
    std::string line;
    // The first line starting with "URL=" wins. A "\r" left by "\r\n" line ends is dropped so it
    // does not end up in the address.
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("URL=", 0) == 0)
            return line.substr(4);
    }
    return {};
}

} // namespace kelvo
