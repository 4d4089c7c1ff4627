#pragma once

#include "util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

enum class ContentsKind {
    Branch,        // one of the four top branches
    EncryptedLine, // the single line of an encrypted task
    PathPart,      // a part of a source's path above it
    Folder,        // a folder of the backed-up files, its children made on demand
    File,          // a file with its comparison state
    RegistryKey,   // a chosen key or one of its live sub-keys
    Plugin,        // a chosen plug-in
    PluginPart     // one of its chosen identities or data files
};

// One line of a task's contents: what the task takes, compared with what
// its last backup holds.
struct ContentsNode {
    ContentsKind Kind = ContentsKind::Branch;
    std::string Name;
    // A local path (files and folders), a key path ("HKEY_CURRENT_USER\Software"),
    // a plug-in's identifier, or the branch's name.
    std::string Path;
    int State = 0;                           // files only
    int64_t LocalSize = -1, StoredSize = -1; // -1: not shown
    TDateTime LocalTime = 0, StoredTime = 0; // 0: not shown
    std::string Icon;                        // a plug-in's icon file
    std::string Hint;
    bool Disabled = false; // a plug-in that is not loaded
    // Children are made on the first expansion; until then the node may have some.
    bool Expandable = false;
    bool Expanded = false;
    ContentsNode* Parent = nullptr;
    std::vector<std::unique_ptr<ContentsNode>> Children;

    ContentsNode& Add(std::unique_ptr<ContentsNode> child);
    // The child of that kind and name; none when absent.
    ContentsNode* Child(ContentsKind kind, const std::string& name) const;
    bool IsFolderLike() const { return Kind != ContentsKind::File; }
};

// Whether the node lies below the first top branch, "Files & Folders" (the
// branch itself is not below it).
bool InFilesBranch(const ContentsNode& node);

// The texts of the columns "Name", "Status", "Local Size", "Local Time",
// "Stored Size", "Stored Time".
enum ContentsColumn : int {
    kColName,
    kColStatus,
    kColLocalSize,
    kColLocalTime,
    kColStoredSize,
    kColStoredTime,
    kColumnCount
};
std::string ContentsColumnTitle(int column);
std::string ContentsText(const ContentsNode& node, int column);
// Sizes in whole kilobytes plus one, "0 KB" for an empty file, nothing for -1.
std::string ContentsSizeText(int64_t size);
// The task files' date-time format; nothing for 0.
std::string ContentsTimeText(TDateTime time);

// How a file's texts are coloured, by its state.
enum class ContentsColour { Normal, Red, Grey, Maroon, Fuchsia, PaleYellow, InactiveCaption };
ContentsColour ColourOfState(int state);

// The view's order for a click on one of the first four columns: folders
// before files whichever the direction, folders by name, files by the column.
bool ContentsLess(const ContentsNode& a, const ContentsNode& b, int column, bool ascending);

} // namespace kelvo
