/*
 * Builds a tree that sets a task's items beside what its backup holds, for browsing before a
 * restore. The constructor takes everything from the task: source folders and files are split into
 * path-part nodes under the first branch, registry keys under the second, and plug-ins go under
 * Mails or User Settings. A folder's or key's children are made only by Expand, which merges the
 * disk listing with the stored listing by kind and name. The stored listing opens on the first
 * call to Stored(), and its warnings join those of unreadable folders in warnings_. FindLocal and
 * FindByNames walk down the tree, expanding each node they pass.
 */
#include "restore/TaskContents.h"

#include "engine/Backup.h"
#include "engine/ChosenPlugins.h"
#include "files/FileFacts.h"
#include "files/FolderListing.h"
#include "platform/RegistryStore.h"
#include "restore/BackupLocation.h"
#include "sources/KelvoPlugin.h"
#include "task/KBT.h"
#include "util/TextSplit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace kelvo {

namespace {

// The constructor adds the branches in this order, so Children[0] to [3] are files, registry,
// mails and settings; the constructor and AddPlugins rely on these indexes.
const char* const kFilesBranch = "Files & Folders";
const char* const kRegistryBranch = "Registry Keys";
const char* const kMailsBranch = "Mails";
const char* const kSettingsBranch = "User Settings";

// Only folders and registry keys start out expandable; a path part becomes expandable when Become
// turns it into one.
std::unique_ptr<ContentsNode> MakeNode(ContentsKind kind, std::string name, std::string path) {
    auto node = std::make_unique<ContentsNode>();
    node->Kind = kind;
    node->Name = std::move(name);
    node->Path = std::move(path);
    node->Expandable = kind == ContentsKind::Folder || kind == ContentsKind::RegistryKey;
    return node;
}

// The node's child on the way down a path: one that can hold children, made
// as a path part when absent.
ContentsNode& PathChild(ContentsNode& parent, const std::string& name, const std::string& path) {
    // Only a folder-like child with that name is reused; otherwise a new path part is added, so
    // repeated paths share their leading nodes.
    for (const auto& child : parent.Children)
        if (child->IsFolderLike() && child->Name == name)
            return *child;
    return parent.Add(MakeNode(ContentsKind::PathPart, name, path));
}

// A path part that turns out to be a folder or key of its own.
void Become(ContentsNode& node, ContentsKind kind) {
    // Only a path part changes, so a node that is already a folder or key keeps its kind and a
    // second call does nothing.
    if (node.Kind == ContentsKind::PathPart) {
        node.Kind = kind;
        node.Expandable = true;
    }
}

void SortChildren(ContentsNode& node) {
    // A stable sort keeps insertion order among children that ContentsLess ranks equal.
    std::stable_sort(node.Children.begin(), node.Children.end(),
                     [](const auto& a, const auto& b) { return ContentsLess(*a, *b, 0, true); });
}

void SortTree(ContentsNode& node) {
    SortChildren(node);
    for (const auto& child : node.Children)
        SortTree(*child);
}

// A failed stat or a directory gives none, so a source file that is gone or has become a folder
// counts as absent here.
std::optional<StoredEntry> LocalFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    return StoredEntry{NameOfPath(path), false, info.st_size, LocalTime(info.st_mtim)};
}

// Sizes must match first; then times match as shown text or, for a stored DOS time, within two
// seconds. Times are in days, so a local 10:00:01 against a coarse stored 10:00:00 gives 1/86400 ×
// 86400 = 1 ≤ 2: the same file.
bool SameFile(const StoredEntry& local, const StoredEntry& stored) {
    if (local.Size != stored.Size)
        return false;
    if (ContentsTimeText(local.Time) == ContentsTimeText(stored.Time))
        return true;
    // A DOS time keeps even seconds only.
    return stored.CoarseTime && std::fabs(local.Time - stored.Time) * 86400.0 <= 2.0;
}

} // namespace

const char* const TaskContents::kEncryptedLine =
    "Archive is encrypted. Items in backup are not visible.";

TaskContents::TaskContents(const KBT& task, const TaskEnvironment& environment,
                           RegistryStore& registry, const std::optional<std::string>& stack)
    : filter_(TaskFileFilter(task.FSource, environment.Options)),
      place_(StoredPlace::Of(task, stack)), registry_(registry),
      links_(task.FDestination.KeepsLinks() ? LinkRule::Keep : LinkRule::Follow) {
    // An AES archive gets only the encrypted line, and the return skips everything below, which
    // indexes the four branches.
    if (BackupLocation::IsArchive(task) && task.FDestination.Archive.FSecurity == "AES") {
        root_.Add(MakeNode(ContentsKind::EncryptedLine, kEncryptedLine, ""));
        return;
    }
    for (const char* branch : {kFilesBranch, kRegistryBranch, kMailsBranch, kSettingsBranch})
        root_.Add(MakeNode(ContentsKind::Branch, branch, branch));
    ContentsNode& files = *root_.Children[0];
    for (const auto& folder : task.FSource.Folders)
        AddSourcePath(files, folder->FullName(), true);
    // Only files with Special at or below zero are added.
    for (const auto& file : task.FSource.Files)
        if (file->Special <= 0)
            AddSourcePath(files, file->FullName(), false);
    for (const TReg& key : task.FSource.Registry.Items())
        AddRegistryKey(*root_.Children[1], key.Path);
    AddPlugins(task, environment);
    // Each branch is sorted below itself and the root is not, so the branch order stays fixed.
    for (const auto& branch : root_.Children) // the branches keep their order
        SortTree(*branch);
}

TaskContents::~TaskContents() = default;

// For "/home/a/x.txt" the loop makes path parts /home and /home/a and stops before x.txt, which
// becomes a file node. For the folder "/home/a", both parts become nodes and the last turns into a
// Folder.
void TaskContents::AddSourcePath(ContentsNode& branch, const std::string& path, bool folder) {
    const std::string whole = WithoutTrailingSlash(path);
    ContentsNode* at = &branch;
    // "/" splits into no parts, so it is handled here; otherwise the loop would not run and Become
    // would reach only the branch.
    if (whole == "/") {
        Become(PathChild(branch, "/", "/"), ContentsKind::Folder);
        return;
    }
    const std::vector<std::string> parts = SplitNonEmpty(whole, '/');
    std::string prefix;
    for (size_t index = 0; index < parts.size(); ++index) {
        prefix += "/" + parts[index];
        if (index + 1 == parts.size() && !folder)
            break;
        at = &PathChild(*at, parts[index], prefix);
    }
    if (folder) {
        Become(*at, ContentsKind::Folder);
    } else if (!at->Child(ContentsKind::File, parts.back())) {
        ContentsNode& node = at->Add(MakeNode(ContentsKind::File, parts.back(), whole));
        // Finding the stored entry opens the backup listing the first time a file is added.
        Compare(node, LocalFile(whole), Stored().Find(whole));
    }
}

// Key paths carry no leading separator: "HKEY_CURRENT_USER\Software" gives the node
// HKEY_CURRENT_USER, then Software with the path "HKEY_CURRENT_USER\Software".
void TaskContents::AddRegistryKey(ContentsNode& branch, const std::string& path) {
    ContentsNode* at = &branch;
    std::string prefix;
    for (const std::string& part : SplitNonEmpty(path, '\\')) {
        prefix += (prefix.empty() ? "" : "\\") + part;
        at = &PathChild(*at, part, prefix);
    }
    // An empty path, or one of separators only, adds nothing and leaves the branch as it is.
    if (at != &branch)
        Become(*at, ContentsKind::RegistryKey);
}

// A GUID no known plug-in has becomes a disabled node named by the GUID, with a hint, under User
// Settings, because only a known plug-in can be of the Email category.
void TaskContents::AddPlugins(const KBT& task, const TaskEnvironment& environment) {
    for (const TKBTPlugin& choice : task.FSource.Plugins) {
        const TKelvoPlugin* plugin =
            environment.Plugins ? environment.Plugins->Find(choice.Guid) : nullptr;
        const bool mail = plugin && plugin->FCategory == "Email";
        std::string name = choice.Guid;
        if (plugin)
            name = plugin->FAppName.empty() ? plugin->FItemName
                                            : plugin->FAppName + " - " + plugin->FItemName;
        auto node = MakeNode(ContentsKind::Plugin, name, choice.Guid);
        node->Icon = plugin ? (plugin->FItemIcon.empty() ? plugin->FAppIcon : plugin->FItemIcon)
                            : std::string();
        node->Hint = plugin ? plugin->FHint : "No plug-in of this program has this identifier.";
        node->Disabled = !plugin;
        for (const TKBTPlugin::Identity& ident : choice.Idents)
            node->Add(MakeNode(ContentsKind::PluginPart, ident.IdentName, ident.Value));
        // A data file's shown name is its text before the first '?'.
        for (const std::string& file : choice.Files)
            node->Add(MakeNode(ContentsKind::PluginPart, file.substr(0, file.find('?')),
                               DataFilePath(file)));
        root_.Children[mail ? 2 : 3]->Add(std::move(node));
    }
}

// Expanded is set before listing, so a folder or key that could not be read is not listed again on
// a later call.
void TaskContents::Expand(ContentsNode& node) {
    if (node.Expanded || !node.Expandable)
        return;
    node.Expanded = true;
    if (node.Kind == ContentsKind::Folder)
        ExpandFolder(node);
    else if (node.Kind == ContentsKind::RegistryKey)
        ExpandKey(node);
}

// Keys of (is folder, name) make a name present on both sides one row, while a file and a folder
// with the same name stay two rows.
void TaskContents::ExpandFolder(ContentsNode& node) {
    // Each name once, with what is here and what the backup kept of it.
    std::map<std::pair<bool, std::string>,
             std::pair<std::optional<StoredEntry>, std::optional<StoredEntry>>>
        rows;
    std::vector<ListedEntry> listed;
    // Links as the backup holds them: a link whose target is gone is there.
    if (!ListFolder(node.Path, listed, nullptr, links_) && errno != ENOENT && errno != ENOTDIR)
        warnings_.push_back("The folder " + node.Path + " cannot be read: " + std::strerror(errno));
    for (const ListedEntry& entry : listed)
        rows[{entry.Folder, entry.Name}].first =
            StoredEntry{entry.Name, entry.Folder, entry.Size, LocalTime(entry.Modified)};
    for (StoredEntry& entry : Stored().List(node.Path))
        rows[{entry.Folder, entry.Name}].second = std::move(entry);
    for (const auto& [key, sides] : rows) {
        const auto& [folder, name] = key;
        const std::string path = ChildPath(node.Path, name);
        // A folder reuses a node made from the task's sources where one exists; its contents wait
        // for its own Expand.
        if (folder) {
            Become(PathChild(node, name, path), ContentsKind::Folder);
            continue;
        }
        // A file already added from the task's source files keeps its earlier comparison.
        if (!node.Child(ContentsKind::File, name))
            Compare(node.Add(MakeNode(ContentsKind::File, name, path)), sides.first, sides.second);
    }
    SortChildren(node);
}

void TaskContents::ExpandKey(ContentsNode& node) {
    const size_t slash = node.Path.find('\\');
    // The first part of the path names the root; an unknown root leaves the key without children.
    const std::optional<RegRoot> root = RootFromName(node.Path.substr(0, slash));
    if (!root)
        return;
    // A root key has no part below it and lists the root itself.
    const std::string below = slash == std::string::npos ? "" : node.Path.substr(slash + 1);
    // A key that cannot be read lists no children and adds no warning.
    for (const std::string& name :
         registry_.SubKeyNames(*root, below).value_or(std::vector<std::string>{}))
        if (!node.Child(ContentsKind::RegistryKey, name))
            node.Add(MakeNode(ContentsKind::RegistryKey, name, node.Path + "\\" + name));
    SortChildren(node);
}

// An absent side gets size -1 and time 0. A name the filter rejects gets state 14 whatever exists;
// otherwise no local copy gives 2, no stored one gives 1, and SameFile picks between 78 and 5.
void TaskContents::Compare(ContentsNode& node, const std::optional<StoredEntry>& local,
                           const std::optional<StoredEntry>& stored) const {
    node.LocalSize = local ? local->Size : -1;
    node.LocalTime = local ? local->Time : 0;
    node.StoredSize = stored ? stored->Size : -1;
    node.StoredTime = stored ? stored->Time : 0;
    if (!filter_.Accepts(node.Name))
        node.State = 14;
    else if (!local)
        node.State = 2;
    else if (!stored)
        node.State = 1;
    else
        node.State = SameFile(*local, *stored) ? 78 : 5;
    if (node.State == 1)
        node.Hint = "this file is missing in destination";
    else if (node.State == 2)
        node.Hint = "this file is missing in source";
}

StoredListing& TaskContents::Stored() {
    // Opened once; Open can add its own messages to warnings_.
    if (!stored_)
        stored_ = StoredListing::Open(place_, warnings_);
    return *stored_;
}

// Each step expands the current node and moves to the last child whose path is the target, or a
// folder-like child that is "/" or that the target lies at or below. The walk ends at the match,
// or with none when no child leads on. With no files branch (an encrypted task), the result is
// none at once.
ContentsNode* TaskContents::FindLocal(const std::string& path) {
    // "a/../b", "./b" and "//" name what they lead to.
    const std::string whole =
        WithoutTrailingSlash(std::filesystem::path(path).lexically_normal().string());
    ContentsNode* at = root_.Child(ContentsKind::Branch, kFilesBranch);
    while (at) {
        if (at->Kind != ContentsKind::Branch && at->Path == whole)
            return at;
        Expand(*at);
        ContentsNode* next = nullptr;
        for (const auto& child : at->Children)
            if (child->Path == whole ||
                (child->IsFolderLike() && (child->Path == "/" || AtOrBelow(whole, child->Path))))
                next = child.get();
        at = next;
    }
    return nullptr;
}

// Each name is matched against the first child carrying it, after expanding the parent; an empty
// string stays at the root and gives none.
ContentsNode* TaskContents::FindByNames(const std::string& names) {
    ContentsNode* at = &root_;
    for (const std::string& name : SplitNonEmpty(names, '/')) {
        Expand(*at);
        const auto child = std::find_if(at->Children.begin(), at->Children.end(),
                                        [&](const auto& node) { return node->Name == name; });
        if (child == at->Children.end())
            return nullptr;
        at = child->get();
    }
    return at == &root_ ? nullptr : at;
}

} // namespace kelvo
