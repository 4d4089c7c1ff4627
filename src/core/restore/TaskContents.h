#pragma once

#include "engine/Masks.h"
#include "files/FolderListing.h"
#include "restore/ContentsNode.h"
#include "restore/StoredListing.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
class RegistryStore;
struct TaskEnvironment;

// The items of a task compared with what its last backup holds: four
// branches ("Files & Folders", "Registry Keys", "Mails", "User Settings"),
// or the single line of an encrypted task. Everything is taken from the
// task when made; a folder's children are listed only when it is expanded,
// so a task over millions of files opens at once.
class TaskContents {
public:
    // stack: an older stacked set to compare with instead of the newest.
    TaskContents(const KBT& task, const TaskEnvironment& environment, RegistryStore& registry,
                 const std::optional<std::string>& stack = std::nullopt);
    ~TaskContents();

    static const char* const kEncryptedLine;

    // The invisible root: its children are the branches or the encrypted line.
    ContentsNode& Root() { return root_; }
    // Makes the node's children the first time; later calls do nothing.
    void Expand(ContentsNode& node);
    // The node of a local path among the files and folders, folders expanded
    // on the way; none when the task does not take it.
    ContentsNode* FindLocal(const std::string& path);
    // The node reached by names from the root, "Registry Keys/HKEY_CURRENT_USER/Software";
    // none when a name is not there.
    ContentsNode* FindByNames(const std::string& names);
    // Where the stored columns come from (see StoredListing::Source); reading
    // it opens the backup.
    const std::string& StoredSource() { return Stored().Source; }
    // What could not be read, and an older stacked set taken for the newest.
    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    void AddSourcePath(ContentsNode& branch, const std::string& path, bool folder);
    void AddRegistryKey(ContentsNode& branch, const std::string& path);
    void AddPlugins(const KBT& task, const TaskEnvironment& environment);
    void ExpandFolder(ContentsNode& node);
    void ExpandKey(ContentsNode& node);
    // A file node's columns and state from what is here and what was kept.
    void Compare(ContentsNode& node, const std::optional<StoredEntry>& local,
                 const std::optional<StoredEntry>& stored) const;
    StoredListing& Stored();

    ContentsNode root_;
    FileFilter filter_;
    StoredPlace place_;
    std::unique_ptr<StoredListing> stored_; // opened on first need
    RegistryStore& registry_;
    LinkRule links_; // as the backup lists links
    std::vector<std::string> warnings_;
};

} // namespace kelvo
