/*
 * Builds the picker's tree of lines for one category from the loaded plug-ins and the task's
 * choices, and reads a tree back into choices. BuildPluginPicker puts items under their
 * application's line, and the identity mail client's items under one line per identity of the
 * machine. Each line then gets its weight and disabled state from its items before the tree is
 * sorted. PickedPlugins keeps the choices of other categories as they were and rebuilds this
 * category's from checked item nodes, keeping each choice's earlier data files.
 */
#include "engine/PluginPicker.h"

#include "sources/KelvoPlugin.h"

#include <algorithm>
#include <functional>

namespace kelvo {

namespace {

const TKBTPlugin* ChoiceOf(const TKBTPluginsCollection& chosen, const std::string& guid) {
    for (const TKBTPlugin& choice : chosen)
        if (choice.Guid == guid)
            return &choice;
    return nullptr;
}

PluginPickNode ItemNode(const TKelvoPlugin& plugin) {
    PluginPickNode node;
    node.Name = plugin.FItemName;
    node.Hint = plugin.FHint;
    node.Icon = plugin.FItemIcon;
    node.Plugin = &plugin;
    node.Order = plugin.FOrder;
    // An item that is not installed is shown but disabled.
    node.Disabled = !plugin.FInstalled;
    return node;
}

// An application line takes the highest weight of its items and is
// disabled when every item is.
void Summarize(PluginPickNode& node) {
    // Example: items of Order 3 and 7, one disabled, give the line the larger of its own Order and
    // 7, and leave it enabled; a line with no items is not disabled.
    node.Disabled = !node.Children.empty();
    for (const PluginPickNode& child : node.Children) {
        node.Order = std::max(node.Order, child.Order);
        node.Disabled = node.Disabled && child.Disabled;
    }
}

void SortLines(std::vector<PluginPickNode>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        // Enabled lines come first, then higher Order first; the stable sort keeps plug-in order
        // on ties, and each level is sorted the same way.
        return a.Disabled != b.Disabled ? !a.Disabled : a.Order > b.Order;
    });
    for (PluginPickNode& line : lines)
        SortLines(line.Children);
}

// The identity mail client's line: one line per identity with every item below.
PluginPickNode IdentityClient(const std::vector<const TKelvoPlugin*>& items,
                              const TKBTPluginsCollection& chosen,
                              const std::vector<MailIdentity>& machine) {
    PluginPickNode client;
    client.Kind = PluginPickNode::Kind::Application;
    client.Name = kIdentityMailClient;
    // The client line is never summarized, so it keeps this fixed weight and is disabled only when
    // none of its items is installed.
    client.Order = 500;
    client.Icon = items.front()->FAppIcon;
    for (const MailIdentity& identity : machine) {
        PluginPickNode line;
        line.Kind = PluginPickNode::Kind::Identity;
        line.Name = identity.Name + " " + identity.Id;
        line.Identity = identity;
        for (const TKelvoPlugin* plugin : items) {
            PluginPickNode item = ItemNode(*plugin);
            item.Identity = identity;
            const TKBTPlugin* choice = ChoiceOf(chosen, plugin->FGuid);
            // An item is checked for an identity only when its choice lists that identity's Id.
            item.Checked =
                choice && std::any_of(choice->Idents.begin(), choice->Idents.end(),
                                      [&](const auto& i) { return i.Value == identity.Id; });
            line.Children.push_back(std::move(item));
        }
        Summarize(line);
        client.Children.push_back(std::move(line));
    }
    client.Disabled = std::all_of(items.begin(), items.end(),
                                  [](const TKelvoPlugin* plugin) { return !plugin->FInstalled; });
    return client;
}

} // namespace

std::vector<PluginPickNode> BuildPluginPicker(const TKelvoPluginsCollection& plugins,
                                              const std::string& category,
                                              const TKBTPluginsCollection& chosen,
                                              const std::vector<MailIdentity>& machine) {
    std::vector<PluginPickNode> view;
    std::vector<const TKelvoPlugin*> identityItems;
    for (size_t index = 0; index < plugins.Count(); ++index) {
        const TKelvoPlugin& plugin = plugins.Item(index);
        if (plugin.FCategory != category)
            continue;
        // Outside the Email category this client's items are grouped like any other application's.
        if (plugin.FAppName == kIdentityMailClient && category == "Email") {
            identityItems.push_back(&plugin);
            continue;
        }
        PluginPickNode item = ItemNode(plugin);
        item.Checked = ChoiceOf(chosen, plugin.FGuid) != nullptr;
        // An item with no application name stands at the top level.
        if (plugin.FAppName.empty()) {
            view.push_back(std::move(item));
            continue;
        }
        auto application = std::find_if(view.begin(), view.end(), [&](const auto& line) {
            return line.Kind == PluginPickNode::Kind::Application && line.Name == plugin.FAppName;
        });
        if (application == view.end()) {
            PluginPickNode line;
            line.Kind = PluginPickNode::Kind::Application;
            line.Name = plugin.FAppName;
            line.Icon = plugin.FAppIcon;
            // The icon file is looked up only when the plug-in has no application icon of its own.
            line.IconFile = plugin.FAppIcon.empty() ? plugin.AppIconPath() : std::string();
            view.push_back(std::move(line));
            application = view.end() - 1;
        }
        application->Children.push_back(std::move(item));
    }
    for (PluginPickNode& line : view)
        if (line.Kind == PluginPickNode::Kind::Application)
            Summarize(line);
    if (!identityItems.empty())
        view.insert(view.begin(), IdentityClient(identityItems, chosen, machine));
    SortLines(view);
    return view;
}

TKBTPluginsCollection PickedPlugins(const std::vector<PluginPickNode>& view,
                                    const std::string& category,
                                    const TKelvoPluginsCollection& plugins,
                                    const TKBTPluginsCollection& chosen) {
    TKBTPluginsCollection result;
    for (const TKBTPlugin& choice : chosen) {
        const TKelvoPlugin* plugin = plugins.Find(choice.Guid);
        // Choices whose plug-in is not loaded, or is of another category, are kept unchanged.
        if (!plugin || plugin->FCategory != category)
            result.push_back(choice);
    }
    const auto add = [&](const PluginPickNode& item) {
        const std::string& guid = item.Plugin->FGuid;
        auto existing = std::find_if(result.begin(), result.end(),
                                     [&](const TKBTPlugin& choice) { return choice.Guid == guid; });
        if (existing == result.end()) {
            const TKBTPlugin* before = ChoiceOf(chosen, guid);
            // A new choice takes the data files of its earlier choice; identities are rebuilt, one
            // for each checked identity node of the same plug-in.
            result.push_back({guid, before ? before->Files : std::vector<std::string>{}, {}});
            existing = result.end() - 1;
        }
        if (!item.Identity.Id.empty())
            existing->Idents.push_back({item.Identity.Id, item.Identity.Name});
    };
    const std::function<void(const std::vector<PluginPickNode>&)> walk = [&](const auto& lines) {
        for (const PluginPickNode& line : lines) {
            // Only checked item nodes with a plug-in count, and children are walked whatever their
            // parent's state.
            if (line.Kind == PluginPickNode::Kind::Item && line.Checked && line.Plugin)
                add(line);
            walk(line.Children);
        }
    };
    walk(view);
    return result;
}

} // namespace kelvo
