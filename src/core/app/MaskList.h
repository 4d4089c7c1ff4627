#pragma once

#include "app/Options.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// A saved mask of a mask list file ("museless.txt", "minclusion.txt",
// "mexclusion.txt"): the mask text and its description.
using SavedMask = UselessFile;

// One entry a line, every line counted (empty ones too); "mask|description",
// further fields dropped, a line without "|" all mask. A missing file is an
// empty list.
std::vector<SavedMask> LoadMaskList(const std::string& path);
// The list as "mask|description" lines in its order, the file replaced whole;
// false, nothing written, when an entry would break its line.
bool SaveMaskList(const std::string& path, const std::vector<SavedMask>& list);
// What keeps an entry from its line: a "|" (between mask and description)
// or a line break; none when it can be saved. The field is "mask" or
// "description".
struct MaskProblem {
    std::string Field, Message;
};
std::optional<MaskProblem> FindMaskProblem(const SavedMask& mask);

// A mask added to a mask field ("<< Add"): an empty field becomes the mask,
// one ending in ";" takes it as it is, any other takes ";" and the mask.
std::string AddMaskTo(const std::string& field, const std::string& mask);

} // namespace kelvo
