#pragma once

#include <string>
#include <vector>

namespace kelvo {

// A mail identity: its id and the user name shown for it.
struct MailIdentity {
    std::string Id, Name;
    bool operator==(const MailIdentity&) const = default;
};

// How the identities of a backup map onto those of this machine: three
// lists of one length.
struct IdentityMapping {
    std::vector<std::string> OldIds, NewIds, NewNames;
};

class RegistryStore;
struct TKBTPlugin;

// Adds the identities a plug-in choice keeps that are not listed yet.
void AddStoredIdentities(const TKBTPlugin& choice, std::vector<MailIdentity>& identities);

// The mail client whose data is kept per identity.
constexpr const char* kIdentityMailClient = "Outlook Express";
// Where the mail client keeps its identities, below HKEY_CURRENT_USER.
constexpr const char* kIdentitiesKey = "Identities";

// The identities of this machine: the sub-keys of
// HKEY_CURRENT_USER\Identities with their "User ID" and "Username".
std::vector<MailIdentity> MachineIdentities(RegistryStore& registry);

} // namespace kelvo
