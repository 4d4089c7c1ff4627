#pragma once

#include "files/FolderListing.h"
#include "files/SetManifest.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

// One name of a folder pair, as the size-only pass saw the source and the
// set: what the real pass does with it, and what the set holds under it
// once the run is over (for the set's record, which then need not list the
// set again). Kept small: a run holds one per file.
struct PlannedEntry {
    enum : uint8_t {
        kFolder = 1, // a folder (of the source when kSource, else of the set)
        kLink = 2,   // a symbolic link of the source
        kSource = 4, // an accepted file, or a folder walked, of the source
        kWrite = 8,  // the copy is written (a link: made again unless the same)
        kInSet = 16, // the set holds it, with the facts below
        kHashed = 32,
    };
    std::string Name;
    int64_t Size = 0;            // the source file's until its copy is in the set, then the copy's
    int64_t ModifiedNs = 0;      // likewise
    std::array<char, 32> Hash{}; // of the bytes the run wrote, with kHashed
    uint8_t Flags = 0;
    uint32_t Below = 0; // a walked folder: its index in PlanFolder::Folders

    bool Is(uint8_t flags) const { return (Flags & flags) == flags; }
};

// A source folder and its copy in the set, planned.
struct PlanFolder {
    std::vector<PlannedEntry> Entries; // by name
    std::vector<std::unique_ptr<PlanFolder>> Folders;
    // The set's folder was listed, or is new: the entries then tell all it
    // holds. A folder the run changed in ways the plan does not follow is
    // listed again for the record.
    bool CopiesKnown = false;
    bool Stale = false;
    bool SourceEmpty = false;          // an empty folder is copied as one
    bool LinkInPlace = false;          // the set holds a link where this folder goes
    int Unreadable = 0;                // the reason the source folder could not be listed
    std::vector<LeftOutEntry> LeftOut; // of the source, told by the real pass

    // The entry of a name; none when absent.
    PlannedEntry* Find(const std::string& name);
    const PlannedEntry* Find(const std::string& name) const;
    // The plan of a walked folder by its path below this one; none when
    // the run does not know it.
    const PlanFolder* Below(const std::string& relative) const;
};

// The set's folders a run filled from its plans, for its record: each
// root's plan under the folder its copies went to.
class PlannedFolders : public KnownFolders {
public:
    void Add(std::string target, const PlanFolder* plan);
    // Something else was written at folder: the plans there and above it no
    // longer tell the set.
    void Forget(const std::string& folder);
    void Clear() { roots_.clear(); }
    bool Known(const std::string& folder, std::vector<KnownEntry>& entries) const override;

private:
    std::vector<std::pair<std::string, const PlanFolder*>> roots_;
};

} // namespace kelvo
