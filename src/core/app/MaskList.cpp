/*
 * Loads, checks and saves mask list files as "mask|description" lines, and appends a mask to a
 * ";"-separated mask field. Loading uses ParseUselessFiles, and saving refuses the whole list if
 * FindMaskProblem objects to any entry, so whatever is written reads back unchanged.
 */
#include "app/MaskList.h"

#include "util/ControlCharacters.h"

#include "platform/FileIO.h"

namespace kelvo {

std::vector<SavedMask> LoadMaskList(const std::string& path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    return text ? ParseUselessFiles(*text) : std::vector<SavedMask>{};
}

std::optional<MaskProblem> FindMaskProblem(const SavedMask& mask) {
    // The references bind to the entry's own strings. The mask is checked before the description,
    // so the mask is reported when both are bad.
    const struct {
        const char* Field;
        const std::string& Text;
    } fields[] = {{"mask", mask.Mask}, {"description", mask.Description}};
    for (const auto& field : fields)
        if (field.Text.find('|') != std::string::npos || HasControlCharacter(field.Text))
            return MaskProblem{field.Field, std::string("The ") + field.Field +
                                                " may not hold \"|\" (the list file puts it "
                                                "between mask and description) or a line break."};
    return std::nullopt;
}

bool SaveMaskList(const std::string& path, const std::vector<SavedMask>& list) {
    // Every entry is checked before anything is written, so one bad entry leaves the old file
    // untouched.
    for (const SavedMask& mask : list)
        if (FindMaskProblem(mask))
            return false;
    std::string text;
    for (const SavedMask& entry : list)
        text += entry.Mask + "|" + entry.Description + "\r\n";
    return WriteFileAtomically(path, text);
}

// Adding "*.bak" to "*.tmp" gives "*.tmp;*.bak", and adding it to "*.tmp;" gives the same.
std::string AddMaskTo(const std::string& field, const std::string& mask) {
    if (field.empty())
        return mask;
    return field.back() == ';' ? field + mask : field + ";" + mask;
}

} // namespace kelvo
