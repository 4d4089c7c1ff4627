/*
 * Keeps a registry key tree with three-state check boxes. The constructor makes the five root
 * nodes. Expand reads a key's sub-keys from the RegistryStore once. SetChecked pushes a state down
 * a subtree, and Settle recomputes every ancestor from its children. Preselect walks saved paths
 * by exact name, opening keys as it goes. Result collects the highest fully checked keys, followed
 * by the paths that could not be found.
 */
#include "sources/RegistryPicker.h"

#include "platform/RegistryStore.h"
#include "util/TextSplit.h"

#include <functional>

namespace kelvo {

namespace {

using Node = RegistryPicker::Node;
using Check = RegistryPicker::Check;

std::unique_ptr<Node> MakeNode(std::string name, std::string path, Node* parent) {
    auto node = std::make_unique<Node>();
    node->Name = std::move(name);
    node->Path = std::move(path);
    node->Parent = parent;
    // A new child starts Checked only under a fully checked parent; under a partial or unchecked
    // parent it starts Unchecked.
    node->State = parent && parent->State == Check::Checked ? Check::Checked : Check::Unchecked;
    return node;
}

void CheckBelow(Node& node, Check state) {
    node.State = state;
    for (const auto& child : node.Children)
        CheckBelow(*child, state);
}

} // namespace

RegistryPicker::RegistryPicker(RegistryStore& registry) : registry_(registry) {
    for (RegRoot root : {RegRoot::ClassesRoot, RegRoot::CurrentUser, RegRoot::LocalMachine,
                         RegRoot::Users, RegRoot::CurrentConfig})
        roots_.push_back(MakeNode(RootName(root), RootName(root), nullptr));
}

void RegistryPicker::Expand(Node& node) {
    if (node.Expanded)
        return;
    // Expanded is set before the read, so a key whose read fails or has no sub-keys is never read
    // again.
    node.Expanded = true;
    const size_t slash = node.Path.find('\\');
    const auto root = RootFromName(node.Path.substr(0, slash));
    // A path whose first part is not a root name gets no children.
    if (!root)
        return;
    const std::string below = slash == std::string::npos ? "" : node.Path.substr(slash + 1);
    // A failed read gives an empty list, so the key stays a leaf.
    for (const std::string& name :
         registry_.SubKeyNames(*root, below).value_or(std::vector<std::string>{}))
        node.Children.push_back(MakeNode(name, node.Path + "\\" + name, &node));
}

void RegistryPicker::SetChecked(Node& node, bool checked) {
    CheckBelow(node, checked ? Check::Checked : Check::Unchecked);
    Settle(node.Parent);
}

void RegistryPicker::Settle(Node* node) {
    // Walks up to the top, recomputing each ancestor from its direct children only. For example,
    // one Checked child and one Unchecked child make the parent Partial, and that Partial then
    // makes its own parent Partial.
    for (; node; node = node->Parent) {
        bool all = true, none = true;
        for (const auto& child : node->Children) {
            all = all && child->State == Check::Checked;
            none = none && child->State == Check::Unchecked;
        }
        node->State = all ? Check::Checked : none ? Check::Unchecked : Check::Partial;
    }
}

void RegistryPicker::Preselect(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // Empty parts from doubled or trailing backslashes are dropped. Each remaining name must
        // equal a node's Name exactly at its level.
        const std::vector<std::string> names = SplitNonEmpty(path, '\\');
        const std::vector<std::unique_ptr<Node>>* level = &roots_;
        Node* found = nullptr;
        for (const std::string& name : names) {
            Node* next = nullptr;
            for (const auto& node : *level)
                if (node->Name == name)
                    next = node.get();
            if (!next) {
                found = nullptr;
                break;
            }
            found = next;
            // Opening each matched key loads the level searched next. A path matched only part way
            // still leaves the keys along the way opened.
            Expand(*found);
            level = &found->Children;
        }
        if (found)
            SetChecked(*found, true);
        else
            unlocated_.push_back(path);
    }
}

std::vector<std::string> RegistryPicker::Result() const {
    std::vector<std::string> paths;
    const std::function<void(const Node&)> collect = [&](const Node& node) {
        // A Checked key stands for its whole subtree, so its children are not visited. Unchecked
        // subtrees are skipped entirely.
        if (node.State == Check::Checked)
            paths.push_back(node.Path);
        else if (node.State == Check::Partial)
            for (const auto& child : node.Children)
                collect(*child);
    };
    for (const auto& root : roots_)
        collect(*root);
    // Unlocated paths come after the tree's paths, in the order Preselect met them.
    paths.insert(paths.end(), unlocated_.begin(), unlocated_.end());
    return paths;
}

} // namespace kelvo
