#pragma once

#include "engine/MailIdentity.h"
#include "task/KBTPlugin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

class TKelvoPlugin;
class TKelvoPluginsCollection;

// One line of the task editor's plug-in view ("Mails" for category "Email",
// the user settings for "User"): an application, one of its settings items,
// or (the mail client with identities) one identity of this machine.
struct PluginPickNode {
    enum class Kind { Application, Item, Identity } Kind = Kind::Item;
    std::string Name, Hint;
    std::string Icon;                     // an icon file's bytes
    std::string IconFile;                 // an application without icon bytes: its own icon file
    const TKelvoPlugin* Plugin = nullptr; // items
    MailIdentity Identity;                // identity lines, and the items below one
    int64_t Order = 0;
    bool Disabled = false; // the plug-in's application is not installed
    bool Checked = false;
    std::vector<PluginPickNode> Children;
};

// The view: applications with their items (items without an application at
// the top), the identity mail client's items under each identity of this
// machine; by weight, highest first, disabled lines last; checked as the
// task's choices say.
std::vector<PluginPickNode> BuildPluginPicker(const TKelvoPluginsCollection& plugins,
                                              const std::string& category,
                                              const TKBTPluginsCollection& chosen,
                                              const std::vector<MailIdentity>& machine);

// The task's choices after the view: its category's choices are those
// checked in it (keeping a choice's data files), the other view's and those
// of plug-ins this program does not have stay as they were.
TKBTPluginsCollection PickedPlugins(const std::vector<PluginPickNode>& view,
                                    const std::string& category,
                                    const TKelvoPluginsCollection& plugins,
                                    const TKBTPluginsCollection& chosen);

} // namespace kelvo
