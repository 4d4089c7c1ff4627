#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

class RegistryStore;
class TXMLParser;

// What the path tokens of plug-in items stand for on this machine.
struct PluginTokens {
    std::string UserName; // $USER_NAME$
    std::string SysDrive; // $SYS_DRIVE$: the system's drive; "" for the root "/"
    std::string SysDir;   // $SYS_DIR$: where the system keeps its settings
    std::string Home;     // $HOME$
    // The values for the current user.
    static PluginTokens Current();
};

enum PluginItemKind : int { kPluginFile = 0, kPluginFolder = 1, kPluginRegistry = 2 };

// One settings item of a loaded plug-in.
class TTRes {
public:
    int Kind = kPluginFile;
    std::string Path;       // the template, $APP_PATH$ resolved
    std::string Sub;        // a sub-folder of the backup; may be empty
    std::string FolderName; // application - item, or the item alone
    std::string CurrentIdent;
    std::string NewIdent, NewUserName; // a restore's mapping

    // The template with every token replaced; kept until ResetPath.
    const std::string& ExpandedPath(const PluginTokens& tokens);
    void ResetPath() { expanded_.clear(); }

private:
    std::string expanded_;
};

// One loaded descriptor: an application's settings items, where the
// application lives and how to tell that it runs.
class TKelvoPlugin {
public:
    std::string FGuid, FItemName, FHint, FAppName, FCategory;
    std::string FUnused1, FUnused3; // read and kept
    int64_t FOrder = 0;
    std::string FAppKey, FAppValue, FAppIconFile;
    std::string FRunTitle, FRunExe;
    std::string FAppIcon, FItemIcon; // decoded icon files
    bool FInstalled = true;
    std::string FAppFolder; // with a trailing "/", or empty
    std::vector<TTRes> Items;
    // A run's copy of the task's choice.
    std::vector<std::string> FMailFiles, FIdents;
    // A restore's identity mapping: old ids to new ids and user names.
    std::vector<std::string> OldIds, NewIds, NewNames;

    // Reads a descriptor; a file that cannot be read or parsed, or has no
    // "plugin" root, leaves the plug-in empty.
    void LoadFromFile(const std::string& path, RegistryStore& registry);
    void LoadFromString(std::string_view text, RegistryStore& registry);
    // The full path of the application's icon file, or empty.
    std::string AppIconPath() const;

private:
    void Read(const TXMLParser& parser, RegistryStore& registry);
    void ResolveAppFolder(RegistryStore& registry);
};

// Every descriptor of the program, loaded once at start.
class TKelvoPluginsCollection {
public:
    size_t Count() const { return plugins_.size(); }
    TKelvoPlugin& Item(size_t index) const { return *plugins_.at(index); }
    void Add(std::unique_ptr<TKelvoPlugin> plugin) { plugins_.push_back(std::move(plugin)); }
    // The first plug-in with exactly that identifier, or none.
    TKelvoPlugin* Find(std::string_view guid) const;
    // Loads every ".xml" file of the folders in name order; a file name seen
    // in an earlier folder hides the same name in a later one.
    void LoadFolders(const std::vector<std::string>& folders, RegistryStore& registry);

private:
    std::vector<std::unique_ptr<TKelvoPlugin>> plugins_;
};

// The folders descriptors are loaded from: the data folder's "Plugins",
// then the program's own (beside it, or installed in share/kelvobackup).
std::vector<std::string> PluginFolders(const std::string& installPath);

} // namespace kelvo
