/*
 * Builds the backup editor's four-branch source tree from a task, and writes the pickers' and the
 * Remove command's results back into the task. SourceTreeOf fills the branches with AddPathNodes
 * for files, folders and registry keys, and with AddPlugins for mail and settings plug-ins. Child
 * finds or makes a node by its caption, so an item listed twice lands on the same nodes. The
 * Replace and Remove functions work on the task's source alone and do not touch any tree.
 */
#include "editors/SourceTree.h"

#include "platform/FileSystem.h"
#include "sources/KelvoPlugin.h"
#include "task/KBT.h"
#include "task/SourceItems.h"

#include <algorithm>

namespace kelvo {

namespace {

// Returns the child with this caption, or appends a new empty one when none matches. The reference
// points into parent.Children, so a later push_back on that same vector may move it.
SourceNode& Child(SourceNode& parent, const std::string& caption) {
    for (SourceNode& child : parent.Children)
        if (child.Caption == caption)
            return child;
    parent.Children.push_back({caption, {}, {}});
    return parent.Children.back();
}

// The plug-ins of a category, each under its application; a choice of a
// plug-in this program does not have stays in the task unseen.
void AddPlugins(SourceNode& branch, const KBT& task, const TKelvoPluginsCollection* plugins,
                const std::string& category) {
    for (const TKBTPlugin& chosen : task.FSource.Plugins) {
        // With no collection, every choice is skipped. A choice is also skipped when the
        // collection does not know its id or when its category differs.
        const TKelvoPlugin* plugin = plugins ? plugins->Find(chosen.Guid) : nullptr;
        if (!plugin || plugin->FCategory != category)
            continue;
        const std::string& application =
            plugin->FAppName.empty() ? plugin->FItemName : plugin->FAppName;
        // An application with a separate item name gets that item as a leaf below it; otherwise
        // the application node is the leaf itself. Example: FAppName "A" and FItemName "B" give A
        // > B, with B holding the id. An empty FAppName with FItemName "B" gives a single leaf B.
        SourceNode& app = Child(branch, application);
        if (!plugin->FAppName.empty() && plugin->FItemName != plugin->FAppName)
            app.Children.push_back({plugin->FItemName, chosen.Guid, {}});
        else
            app.Item = chosen.Guid;
    }
}

} // namespace

void AddPathNodes(SourceNode& branch, const std::string& path, char separator) {
    std::vector<std::string> parts;
    // Splits on separator and drops the empty pieces left by leading, doubled or trailing
    // separators: "/home/a/" with '/' gives "home" and "a". Once find returns npos, end becomes
    // the size, and start moves past it, which ends the loop.
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find(separator, start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // A path made only of separators, such as "/", has no pieces and becomes one node captioned by
    // the whole path.
    if (parts.empty()) {
        Child(branch, path).Item = path; // the root itself
        return;
    }
    SourceNode* node = &branch;
    for (size_t i = 0; i < parts.size(); ++i)
        node = &Child(*node, parts[i]);
    // The last level carries the whole path. A folder listed together with a path below it is
    // therefore a leaf that also has children.
    node->Item = path;
}

// The array's indices are the SourceBranch values. Files with a nonzero Special are left out here,
// just as ReplaceFilesAndFolders keeps them apart from the picked paths.
std::array<SourceNode, 4> SourceTreeOf(const KBT& task, const TKelvoPluginsCollection* plugins) {
    std::array<SourceNode, 4> branches = {
        SourceNode{"Files & Folders", {}, {}}, SourceNode{"Registry Keys", {}, {}},
        SourceNode{"Mails", {}, {}}, SourceNode{"User Settings", {}, {}}};
    const TmSource& source = task.FSource;
    for (const auto& folder : source.Folders)
        AddPathNodes(branches[kFilesBranch], folder->FullName(), '/');
    for (const auto& file : source.Files)
        if (file->Special == 0)
            AddPathNodes(branches[kFilesBranch], file->FullName(), '/');
    for (const TReg& key : source.Registry.Items())
        AddPathNodes(branches[kRegistryBranch], key.Path, '\\');
    AddPlugins(branches[kMailsBranch], task, plugins, "Email");
    AddPlugins(branches[kSettingsBranch], task, plugins, "User");
    return branches;
}

// A node counts itself when it has an Item, then adds every descendant's count. A leaf with
// children counts along with them, so "/a" and "/a/b" give 2.
size_t LeafCount(const SourceNode& node) {
    size_t leaves = node.IsLeaf() ? 1 : 0;
    for (const SourceNode& child : node.Children)
        leaves += LeafCount(child);
    return leaves;
}

void ReplaceFilesAndFolders(KBT& task, const std::vector<std::string>& paths) {
    TmSource& source = task.FSource;
    // All folders go, but of the files only those with Special zero go. The picker's paths are
    // then added through AddSourceItems.
    source.Folders.clear();
    // Mail-client stores are files of their own kind: they stay.
    source.Files.erase(std::remove_if(source.Files.begin(), source.Files.end(),
                                      [](const auto& file) { return file->Special == 0; }),
                       source.Files.end());
    AddSourceItems(source, paths);
}

void ReplaceRegistryKeys(KBT& task, const std::vector<std::string>& paths) {
    TRegCollection& keys = task.FSource.Registry;
    // Empties the collection by removing the first key by its path until Count is zero. Each path
    // is then added under the text after its last backslash: "HKCU\Software\App" is named "App",
    // and a path without a backslash keeps its whole text.
    while (keys.Count() > 0)
        keys.Remove(keys.Item(0).Path);
    for (const std::string& path : paths) {
        const size_t slash = path.rfind('\\');
        keys.Add({slash == std::string::npos ? path : path.substr(slash + 1), "", path});
    }
}

void RemoveSourceItem(KBT& task, SourceBranch branch, const std::string& item) {
    TmSource& source = task.FSource;
    if (branch == kFilesBranch) {
        RemoveSourceItems(source, {item});
    } else if (branch == kRegistryBranch) {
        source.Registry.Remove(item);
    } else {
        source.Plugins.erase(std::remove_if(source.Plugins.begin(), source.Plugins.end(),
                                            [&](const TKBTPlugin& p) { return p.Guid == item; }),
                             source.Plugins.end());
    }
}

} // namespace kelvo
