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

} // namespace kelvo
