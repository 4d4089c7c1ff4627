/*
 * Collects mail identities from the current user's registry and merges in those a plug-in choice
 * stored, keeping one entry per id.
 */
#include "engine/MailIdentity.h"

#include "platform/RegistryStore.h"
#include "task/KBTPlugin.h"

#include <algorithm>

namespace kelvo {

std::vector<MailIdentity> MachineIdentities(RegistryStore& registry) {
    std::vector<MailIdentity> identities;
    const auto keys = registry.SubKeyNames(RegRoot::CurrentUser, kIdentitiesKey);
    // A missing Identities key gives an empty list.
    if (!keys)
        return identities;
    for (const std::string& key : *keys) {
        const std::string path = std::string(kIdentitiesKey) + "\\" + key;
        // Missing values read as empty strings, so a sub-key is listed even without them.
        identities.push_back(
            {registry.ReadText(RegRoot::CurrentUser, path, "User ID").value_or(""),
             registry.ReadText(RegRoot::CurrentUser, path, "Username").value_or("")});
    }
    return identities;
}

void AddStoredIdentities(const TKBTPlugin& choice, std::vector<MailIdentity>& identities) {
    // The check also sees entries added earlier in this loop, so an id repeated within the choice
    // is added once.
    for (const TKBTPlugin::Identity& ident : choice.Idents)
        if (std::none_of(identities.begin(), identities.end(),
                         [&](const MailIdentity& known) { return known.Id == ident.Value; }))
            identities.push_back({ident.Value, ident.IdentName});
}

} // namespace kelvo
