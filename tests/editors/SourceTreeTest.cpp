/*
 * Tests the source tree built from a task. AddPathNodes splits a path on its separator into one
 * node per level, with the item on the last node. SourceTreeOf builds four branches from the
 * task's files, registry keys and plugins. RemoveSourceItem, ReplaceFilesAndFolders and
 * ReplaceRegistryKeys change the task's source lists, which the next SourceTreeOf reflects.
 */
#include "editors/SourceTree.h"
#include "sources/KelvoPlugin.h"
#include "support/TestEnvironment.h"
#include "task/KBT.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Returns the captions of a node's direct children, in order.
std::vector<std::string> Captions(const SourceNode& node) {
    std::vector<std::string> captions;
    for (const SourceNode& child : node.Children)
        captions.push_back(child.Caption);
    return captions;
}

} // namespace

TEST(SourceTreeTest, PathsBecomeLevelsAndEachItemOneLeaf) {
    SourceNode branch{"Files & Folders", {}, {}};
    // The separator is passed per call, so the same code builds file paths with '/' and registry
    // keys with '\'.
    for (const char* path : {"/home/ann/Docs", "/home/ann/notes.txt", "/home/ann/Docs", "/srv"})
        AddPathNodes(branch, path, '/');
    EXPECT_EQ(Captions(branch), (std::vector<std::string>{"home", "srv"}));
    const SourceNode& ann = branch.Children[0].Children[0];
    EXPECT_EQ(Captions(ann), (std::vector<std::string>{"Docs", "notes.txt"}));
    EXPECT_EQ(ann.Children[0].Item, "/home/ann/Docs");
    // ann is the "/home/ann" level, and it has children. The item lives on its "Docs" child.
    EXPECT_FALSE(ann.IsLeaf());
    EXPECT_EQ(LeafCount(branch), 3u) << "a path listed twice is one leaf";
    SourceNode root{"Files & Folders", {}, {}};
    // The root path has no levels to split, so it becomes a single node captioned "/" that carries
    // the item.
    AddPathNodes(root, "/", '/');
    ASSERT_EQ(root.Children.size(), 1u);
    EXPECT_EQ(root.Children[0].Caption, "/");
    EXPECT_EQ(root.Children[0].Item, "/");
    SourceNode keys{"Registry Keys", {}, {}};
    AddPathNodes(keys, "HKEY_CURRENT_USER\\Software\\Kelvo", '\\');
    EXPECT_EQ(keys.Children[0].Caption, "HKEY_CURRENT_USER");
}

TEST(SourceTreeTest, TheTasksItemsFillTheFourBranchesAndLeaveItByRemove) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    const std::string data = test::MakeTempFolder("data");
    test::WriteFile(data + "/Docs/a.txt", "a");
    test::WriteFile(data + "/single.txt", "s");
    KBT task(tasks, "Docs");
    // Missing paths are dropped, and the rest are sorted into folders and files by what they are
    // on disk.
    ReplaceFilesAndFolders(task, {data + "/Docs", data + "/single.txt", data + "/gone"});
    ASSERT_EQ(task.FSource.Folders.size(), 1u) << "what is not there is not taken";
    ASSERT_EQ(task.FSource.Files.size(), 1u);
    task.FSource.Registry.Add({"Kelvo", "", "HKEY_CURRENT_USER\\Software\\Kelvo"});
    TKelvoPluginsCollection plugins;
    const struct {
        const char *guid, *app, *item, *category;
    } installed[] = {{"{mail}", "Mail Client", "Mails", "Email"},
                     {"{book}", "Mail Client", "Address Book", "Email"},
                     {"{editor}", "", "Text Editor", "User"}};
    // Each plugin is registered in the collection and also listed in the task by its guid.
    for (const auto& p : installed) {
        auto plugin = std::make_unique<TKelvoPlugin>();
        plugin->FGuid = p.guid;
        plugin->FAppName = p.app;
        plugin->FItemName = p.item;
        plugin->FCategory = p.category;
        plugins.Add(std::move(plugin));
        task.FSource.Plugins.push_back({p.guid, {}, {}});
    }
    // A guid the collection does not know is left out of the tree.
    task.FSource.Plugins.push_back({"{not installed}", {}, {}});
    const std::array<SourceNode, 4> tree = SourceTreeOf(task, &plugins);
    EXPECT_EQ(tree[kFilesBranch].Caption, "Files & Folders");
    EXPECT_EQ(LeafCount(tree[kFilesBranch]), 2u);
    EXPECT_EQ(LeafCount(tree[kRegistryBranch]), 1u);
    // Email plugins are grouped under their application's name. The "User" plugin with no
    // application name sits directly under settings, carrying its guid as the item.
    ASSERT_EQ(Captions(tree[kMailsBranch]), std::vector<std::string>{"Mail Client"});
    EXPECT_EQ(Captions(tree[kMailsBranch].Children[0]),
              (std::vector<std::string>{"Mails", "Address Book"}));
    ASSERT_EQ(Captions(tree[kSettingsBranch]), std::vector<std::string>{"Text Editor"});
    EXPECT_EQ(tree[kSettingsBranch].Children[0].Item, "{editor}");

    // Removal names the branch and the item. The plugin list drops from 4 entries to 3, leaving
    // only the mail plugin and the one that is not installed.
    RemoveSourceItem(task, kFilesBranch, data + "/single.txt");
    RemoveSourceItem(task, kRegistryBranch, "HKEY_CURRENT_USER\\Software\\Kelvo");
    RemoveSourceItem(task, kMailsBranch, "{book}");
    EXPECT_TRUE(task.FSource.Files.empty());
    EXPECT_EQ(task.FSource.Registry.Count(), 0u);
    EXPECT_EQ(task.FSource.Plugins.size(), 3u);
    EXPECT_EQ(LeafCount(SourceTreeOf(task, &plugins)[kMailsBranch]), 1u);
    ReplaceFilesAndFolders(task, {});
    EXPECT_TRUE(task.FSource.Folders.empty());

    // The registry picker's keys replace the task's, each named by its last level.
    task.FSource.Registry.Add({"Old", "", "HKEY_CURRENT_USER\\Old"});
    // The picker's list replaces the task's keys, and "Old" goes. A key listed twice is kept once,
    // and each key is named by its last level, or by the whole key when it has only one level.
    ReplaceRegistryKeys(task, {"HKEY_CURRENT_USER\\Software\\Kelvo", "HKEY_LOCAL_MACHINE",
                               "HKEY_CURRENT_USER\\Software\\Kelvo"});
    ASSERT_EQ(task.FSource.Registry.Count(), 2u) << "a key listed twice is kept once";
    EXPECT_EQ(task.FSource.Registry.Item(0).Name, "Kelvo");
    EXPECT_EQ(task.FSource.Registry.Item(1).Name, "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(LeafCount(SourceTreeOf(task, &plugins)[kRegistryBranch]), 2u);
}
