/*
 * Builds and presents the tree of a task's contents. Add and Child link and find a node's
 * children, InFilesBranch climbs Parent pointers to the top branch, and free functions turn a node
 * into column texts, a colour by state and a sort order. Only the name column has text for a node
 * that is not a file. ContentsLess keeps folder-like nodes ahead of files in either direction and
 * falls back to names compared case-insensitively first.
 */
#include "restore/ContentsNode.h"

#include "files/FD.h"
#include "util/TaskFileFormats.h"

#include <algorithm>
#include <cctype>

namespace kelvo {

namespace {

// Names by letters first, letter case only between names that differ in it.
int CompareNames(const std::string& a, const std::string& b) {
    const auto folded = [](const std::string& text) {
        std::string out = text;
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const int byLetters = folded(a).compare(folded(b));
    // Case only breaks ties: "apple" sorts before "Banana" by letters, while "Apple" and "apple"
    // fall to a byte compare that puts "Apple" first.
    return byLetters != 0 ? byLetters : a.compare(b);
}

template <typename T> int Compare(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

ContentsNode& ContentsNode::Add(std::unique_ptr<ContentsNode> child) {
    // Parent is set before the child moves into Children; InFilesBranch relies on these pointers.
    child->Parent = this;
    Children.push_back(std::move(child));
    // The reference stays valid across later Adds because the node lives on the heap and only its
    // unique_ptr moves within the vector.
    return *Children.back();
}

ContentsNode* ContentsNode::Child(ContentsKind kind, const std::string& name) const {
    for (const auto& child : Children)
        if (child->Kind == kind && child->Name == name)
            return child.get();
    return nullptr;
}

std::string ContentsColumnTitle(int column) {
    static const char* const titles[kColumnCount] = {"Name",       "Status",      "Local Size",
                                                     "Local Time", "Stored Size", "Stored Time"};
    // A column outside the table gives an empty title instead of reading past the array.
    return column >= 0 && column < kColumnCount ? titles[column] : "";
}

std::string ContentsSizeText(int64_t size) {
    if (size < 0)
        return {};
    // Any non-empty size goes one kilobyte past its whole kilobytes: 1 byte shows "1 KB", 1024
    // bytes "2 KB", 2047 bytes "2 KB".
    return std::to_string(size == 0 ? 0 : size / 1024 + 1) + " KB";
}

std::string ContentsTimeText(TDateTime time) {
    return time == 0 ? std::string() : TaskFileFormats::FormatDateTime(time);
}

std::string ContentsText(const ContentsNode& node, int column) {
    const bool file = node.Kind == ContentsKind::File;
    switch (column) {
    case kColName:
        return node.Name;
    case kColStatus:
        return file ? StateTextOf(node.State) : std::string();
    case kColLocalSize:
        return file ? ContentsSizeText(node.LocalSize) : std::string();
    case kColLocalTime:
        return file ? ContentsTimeText(node.LocalTime) : std::string();
    case kColStoredSize:
        return file ? ContentsSizeText(node.StoredSize) : std::string();
    case kColStoredTime:
        return file ? ContentsTimeText(node.StoredTime) : std::string();
    default:
        return {};
    }
}

ContentsColour ColourOfState(int state) {
    switch (state) {
    case 1:
        return ContentsColour::Red;
    case 2:
        return ContentsColour::Grey;
    case 3:
    case 4:
        return ContentsColour::Maroon;
    case 5:
    case 6:
    case 56:
        return ContentsColour::Fuchsia;
    case 7:
    case 8:
        return ContentsColour::PaleYellow;
    case 14:
        return ContentsColour::InactiveCaption;
    default:
        return ContentsColour::Normal;
    }
}

bool InFilesBranch(const ContentsNode& node) {
    const ContentsNode* top = &node;
    // Climbs until the node's parent is the root, which leaves top at the top branch holding this
    // node.
    while (top->Parent && top->Parent->Parent)
        top = top->Parent;
    // The node must not be the top branch itself, and that branch must be the root's first child
    // and of kind Branch.
    return top != &node && top->Parent && top->Parent->Children.front().get() == top &&
           top->Kind == ContentsKind::Branch;
}

bool ContentsLess(const ContentsNode& a, const ContentsNode& b, int column, bool ascending) {
    // A descending sort orders by the reverse of this answer: a folder then
    // counts as the greater, so that it still comes first.
    if (a.IsFolderLike() != b.IsFolderLike())
        return ascending ? a.IsFolderLike() : b.IsFolderLike();
    int order = 0;
    // Only Status, Local Size and Local Time order files; any other column, folders, and any tie
    // fall back to CompareNames.
    if (!a.IsFolderLike()) {
        if (column == kColStatus)
            order = Compare(a.State, b.State);
        else if (column == kColLocalSize)
            order = Compare(a.LocalSize, b.LocalSize);
        else if (column == kColLocalTime)
            order = Compare(a.LocalTime, b.LocalTime);
    }
    return (order != 0 ? order : CompareNames(a.Name, b.Name)) < 0;
}

} // namespace kelvo
