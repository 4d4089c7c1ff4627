#include "app/MaskList.h"

#include "platform/FileIO.h"

namespace kelvo {

std::vector<SavedMask> LoadMaskList(const std::string& path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    return text ? ParseUselessFiles(*text) : std::vector<SavedMask>{};
}

bool SaveMaskList(const std::string& path, const std::vector<SavedMask>& list) {
    std::string text;
    for (const SavedMask& entry : list)
        text += entry.Mask + "|" + entry.Description + "\r\n";
    return WriteFileAtomically(path, text);
}

std::string AddMaskTo(const std::string& field, const std::string& mask) {
    if (field.empty())
        return mask;
    return field.back() == ';' ? field + mask : field + ";" + mask;
}

} // namespace kelvo
