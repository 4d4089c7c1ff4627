#pragma once

#include <array>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
class TKelvoPluginsCollection;

// A line of the backup editor's source tree: a branch, a folder level of a
// path, or a leaf that stands for one of the task's items.
struct SourceNode {
    std::string Caption;
    std::string Item; // a leaf's: the file or folder path, the key path, the plug-in id
    std::vector<SourceNode> Children;
    bool IsLeaf() const { return !Item.empty(); }
};

enum SourceBranch : int { kFilesBranch = 0, kRegistryBranch, kMailsBranch, kSettingsBranch };

// The four branches, in order: "Files & Folders", "Registry Keys", "Mails"
// and "User Settings", each with the task's items; a path occurs once
// however often it is listed. plugins names the applications (none: their
// identifiers).
std::array<SourceNode, 4> SourceTreeOf(const KBT& task, const TKelvoPluginsCollection* plugins);
// The leaves below a node.
size_t LeafCount(const SourceNode& node);

// A path below a branch: each level a node (found again by its caption),
// the last one a leaf; the root alone is one leaf.
void AddPathNodes(SourceNode& branch, const std::string& path, char separator);

// The files-and-folders picker's result: the task's folders and files are
// those paths (a folder with the task's masks), those still there.
void ReplaceFilesAndFolders(KBT& task, const std::vector<std::string>& paths);
// The registry key picker's result: the task's keys are those, each named
// by its last level; a key listed twice is kept once.
void ReplaceRegistryKeys(KBT& task, const std::vector<std::string>& paths);
// "Remove" on a leaf: its item leaves the task.
void RemoveSourceItem(KBT& task, SourceBranch branch, const std::string& item);

} // namespace kelvo
