#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvo {

// What a set folder of plain copies held when the run that filled it ended,
// kept in the set itself so that it travels with the backup: each file's
// path below the set, size and modification time. A later check compares
// the set with it.
struct ManifestEntry {
    std::string Path; // relative to the set folder, "/" between names
    int64_t Size = 0;
    int64_t ModifiedNs = 0; // nanoseconds since 1970
    std::string Hash;       // of the bytes the run wrote; empty when not known
    bool operator==(const ManifestEntry&) const = default;
};

// The content hashes a run computed while it wrote its copies, by path
// below the set folder.
using CopyHashes = std::unordered_map<std::string, std::string>;

// Which record a set keeps: named after the set (the task's set name), so
// that a task renamed, or taken in from a renamed task file, still finds it;
// one of an earlier version, named after the task, is read too.
struct RecordNames {
    std::string Set, Task;
};

// A folder of the set as the run that filled it already knows it, so that
// the record need not list it again: its entries in name order, files with
// their facts (and the hash of the bytes written, when the run wrote them).
struct KnownEntry {
    std::string_view Name;
    bool Folder = false;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    std::string_view Hash;
};
class KnownFolders {
public:
    virtual ~KnownFolders() = default;
    // False when the run does not know the folder: it is listed then.
    virtual bool Known(const std::string& folder, std::vector<KnownEntry>& entries) const = 0;
};

namespace SetManifest {

// The record's file name in a set of that name.
std::string FileName(const std::string& setName);
// Whether a name at the top of a set is its record, of this or an earlier version.
bool IsRecord(const std::string& name, const RecordNames& names);
// Writes the record of the set folder, replacing any earlier one only when
// complete: the folders known are taken as known, the others are listed
// (the record itself left out). A file's hash is the one the run computed,
// else that of the earlier record (a file put aside by PutAside) when the
// file kept its size and time there (a copy an incremental run left alone).
// Nothing of it is held whole in memory.
bool Write(const std::string& setFolder, const RecordNames& names, const CopyHashes& hashes = {},
           const std::string& earlier = {}, const KnownFolders* known = nullptr);
// Takes the record out of the set while a run changes it, under a work name
// beside it (a killed run's sweep removes it): a set the run does not
// complete keeps no record that would vouch for it. Answers the work name;
// empty when the set had none.
std::string PutAside(const std::string& setFolder, const RecordNames& names);
// Removes the record: a set the last run did not complete has none.
void Remove(const std::string& setFolder, const RecordNames& names);
// The record, sorted by path; none when there is none or it is damaged.
std::optional<std::vector<ManifestEntry>> Read(const std::string& setFolder,
                                               const RecordNames& names);
// The record's text for these entries, and the entries of such a text (none
// when it is damaged): for a set kept where no file of it can be written
// here, such as an FTP server.
std::string Text(std::vector<ManifestEntry> entries);
std::optional<std::vector<ManifestEntry>> Parse(const std::string& text);
// A renamed task's record: the task file copy it lists takes the new name.
void Rename(const std::string& setFolder, const RecordNames& names, const std::string& newTask);
// The entry of a path in entries sorted by path; none when absent.
const ManifestEntry* Find(const std::vector<ManifestEntry>& sorted, const std::string& path);
// The files of a set folder as the record would list them now.
std::vector<ManifestEntry> ListSet(const std::string& setFolder, const RecordNames& names);

} // namespace SetManifest

} // namespace kelvo
