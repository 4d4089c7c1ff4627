#pragma once

#include "task/XMLParser.h"
#include "util/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;

// What a backup holds of one original entry.
struct StoredEntry {
    std::string Name;
    bool Folder = false;
    int64_t Size = 0;
    TDateTime Time = 0;
    bool CoarseTime = false; // a ZIP member's DOS time: two seconds apart
};

// Where a task's last backup is, taken from its settings once so that a
// later run or edit of the task does not change it under the reader.
struct StoredPlace {
    enum class Form { None, Folders, Archive, Snapshot } Form = Form::None;
    // Folders: the set folders, newest stacked first; Archive: the archive
    // files, newest stacked first.
    std::vector<std::string> Candidates;
    std::string LastStack;  // the newest stack's name, for the warning
    TXMLNodePtr Snapshot;   // an FTP destination's listing of the sources
    std::string MappedFrom; // a synchronization: its first source folder,
                            // whose entries the destination folder holds
    bool Expected = false;  // the backup task has made backups
    // The newest backup, or the stacked set chosen (see BackupLocation).
    static StoredPlace Of(const KBT& task, const std::optional<std::string>& stack = std::nullopt);
};

// The listing of what the last backup holds, by original path.
class StoredListing {
public:
    virtual ~StoredListing() = default;
    // The entries the backup holds of a local folder; none when it holds nothing of it.
    virtual std::vector<StoredEntry> List(const std::string& localFolder) = 0;
    // What the backup holds of one local file; none when it holds nothing.
    std::optional<StoredEntry> Find(const std::string& localPath);
    // Where the listing comes from: the set folder or archive read, or the
    // saved listing of an FTP destination; empty when there is none.
    std::string Source;

    // Opens the place's newest backup there is. Warnings (an older stacked
    // set taken, an archive that cannot be read) are appended.
    static std::unique_ptr<StoredListing> Open(const StoredPlace& place,
                                               std::vector<std::string>& warnings);
};

} // namespace kelvo
