#pragma once

#include "engine/MailIdentity.h"
#include "restore/OverwriteRule.h"
#include "sources/KelvoPlugin.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvo {

class RegistryStore;
class TBO;
class ZipReader;
struct ChosenPlugin;
struct TKBTPlugin;

// Where a restore takes plug-in data from: the set folder of plain copies,
// or an archive whose Plug/... members are extracted (registry files by way
// of the working folder Root).
struct PluginSource {
    std::string Root;
    const ZipReader* Archive = nullptr;
    std::string Password;
    // The restore's overwrite rule; none: the plug-in restore's own.
    OverwriteRule* Rule = nullptr;
};

// Puts the chosen plug-ins' data of a backup back in place.
class PluginRestore {
public:
    PluginRestore(TBO& bo, PluginSource source, RegistryStore& registry);
    ~PluginRestore(); // an archive's working folder goes
    PluginRestore(const PluginRestore&) = delete;
    PluginRestore& operator=(const PluginRestore&) = delete;
    // Every chosen plug-in in task order, a stop check before each; nothing
    // when identities are needed and the host's mapping does not fit.
    void Restore();

private:
    bool ResolveIdentities(const std::vector<ChosenPlugin>& chosen);
    void RestorePlugin(TKelvoPlugin& plugin, const TKBTPlugin& choice);
    void RestoreItem(TTRes& item, const std::string& ident);
    void RestoreFile(const std::string& stored, const std::string& target);
    void RestoreFolder(const std::string& stored, const std::string& target);
    void RestoreRegistry(const std::string& folder, const std::string& ident, const TTRes& item);
    OverwriteRule& Rule() { return source_.Rule ? *source_.Rule : ownRule_; }
    // A restored file: processed, its size in the totals and, when the copy
    // did not count them already, in the transferred bytes.
    void Count(const std::string& target, bool bytesCounted);

    TBO& bo_;
    PluginSource source_;
    RegistryStore& registry_;
    PluginTokens tokens_;
    IdentityMapping mapping_;
    OverwriteRule ownRule_;
};

} // namespace kelvo
