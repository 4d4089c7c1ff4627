#pragma once

#include "util/PathText.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kelvo {

// One entry of a folder as a walk sees it.
struct ListedEntry {
    std::string Name;
    bool Folder = false;
    int64_t Size = 0;
    timespec Modified{};
    bool Link = false; // a symbolic link: kept as one, or followed to its file
};

// What a listing does with symbolic links.
enum class LinkRule {
    Follow, // a link to a file counts as the file; others are left out
    Keep,   // every link is an entry of its own (its size the length of its text)
};

// An entry a listing leaves out, and why.
struct LeftOutEntry {
    std::string Name;
    std::string Reason; // "a FIFO", "a dangling link", ...; empty for a work file
    bool Work = false;  // a file a run was writing (see WorkName)
};

// What an entry that is neither a file nor a folder is, by its mode: "a
// FIFO", "a socket", "a device".
const char* SpecialKindText(unsigned mode);

// The files and folders of one folder, sorted by name, from one lstat each.
// Links go by the rule: followed, links to files count as the files they
// name, and links to folders (which could loop) and dangling links are left
// out; kept, each is an entry. Other kinds of entries and the work files of
// runs are left out. What was left out is named in leftOut when it is given.
// Answers false, with errno set, when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<ListedEntry>& entries,
                std::vector<LeftOutEntry>* leftOut = nullptr, LinkRule links = LinkRule::Follow);

} // namespace kelvo
