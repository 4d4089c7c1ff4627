/*
 * Loads plugin descriptions from XML. Read finds the first node named "plugin", takes its fields
 * by child position, and resolves the application's folder from a file path or a registry key. It
 * then turns the children of the element at index 9 into file, folder and registry items,
 * replacing $APP_PATH$ in their paths. ExpandedPath later fills in user tokens from PluginTokens
 * and caches the result. LoadFolders reads the .xml files of several folders, and a file name
 * already seen in an earlier folder is skipped.
 */
#include "sources/KelvoPlugin.h"

#include "crypto/Base64.h"
#include "files/FolderListing.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFiles.h"
#include "platform/RegistryStore.h"
#include "task/XMLParser.h"
#include "util/TextReplace.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace kelvo {

namespace {

// The meaning of each child comes from its position, not from its tag.
std::string Child(const TXMLNode* node, size_t index) {
    return TXMLParser::TextOf(TXMLParser::ChildAt(node, index));
}

// Base64 text up to its first character that is neither of the alphabet
// nor a line break.
std::string DecodeIcon(const std::string& text) {
    size_t end = 0;
    // Example: "QUJD\r\n!rest" decodes only "QUJD\r\n"; everything from the '!' on is left out.
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                 std::string_view("+/=\r\n").find(text[end]) != std::string::npos))
        ++end;
    return Base64Decode(std::string_view(text).substr(0, end));
}

// Any other element gives -1, and Read skips it.
int ItemKind(const std::string& element) {
    if (element == "file")
        return kPluginFile;
    if (element == "folder")
        return kPluginFolder;
    if (element == "reg")
        return kPluginRegistry;
    return -1;
}

// Whether the last part of a path (after "\" or "/") has an extension.
bool HasExtension(const std::string& path) {
    const size_t part = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (part == std::string::npos || dot > part) &&
           dot + 1 < path.size();
}

} // namespace

PluginTokens PluginTokens::Current() {
    PluginTokens tokens;
    // The user name is cut to 250 characters, and it is empty when none is available.
    tokens.UserName = LogonUserName().value_or("").substr(0, 250);
    tokens.SysDrive = "";
    // With an empty drive, "$SYS_DRIVE$$SYS_DIR$" expands to "/etc".
    tokens.SysDir = "/etc";
    tokens.Home = HomeFolder();
    return tokens;
}

// The result is cached once it is non-empty, so the tokens passed to later calls are ignored; an
// expansion that comes out empty is recomputed each time. Text put in by an earlier replacement is
// searched for the later tokens too: a user name that contains $HOME$ gets the home folder.
// NewIdent wins over CurrentIdent when it is set.
const std::string& TTRes::ExpandedPath(const PluginTokens& tokens) {
    if (!expanded_.empty())
        return expanded_;
    std::string path = ReplaceAll(Path, "$USER_NAME$", tokens.UserName);
    path = ReplaceAll(path, "$SYS_DRIVE$", tokens.SysDrive);
    path = ReplaceAll(path, "$SYS_DIR$", tokens.SysDir);
    path = ReplaceAll(path, "$HOME$", tokens.Home);
    const std::string& ident = NewIdent.empty() ? CurrentIdent : NewIdent;
    expanded_ = ReplaceAll(path, "$IDENT$", ident);
    return expanded_;
}

void TKelvoPlugin::LoadFromFile(const std::string& path, RegistryStore& registry) {
    TXMLParser parser;
    parser.FileName = path;
    parser.LoadFromFile();
    Read(parser, registry);
}

void TKelvoPlugin::LoadFromString(std::string_view text, RegistryStore& registry) {
    TXMLParser parser;
    parser.LoadFromString(text);
    Read(parser, registry);
}

void TKelvoPlugin::Read(const TXMLParser& parser, RegistryStore& registry) {
    const auto root = std::find_if(parser.Nodes.begin(), parser.Nodes.end(),
                                   [](const TXMLNodePtr& node) { return node->Name == "plugin"; });
    // Without a plugin node, every field and Items keep whatever they held before.
    if (root == parser.Nodes.end())
        return;
    const TXMLNode* plugin = root->get();
    FGuid = Child(plugin, 0);
    FUnused1 = Child(plugin, 1);
    FItemName = Child(plugin, 2);
    FUnused3 = Child(plugin, 3);
    FHint = Child(plugin, 4);
    FAppName = Child(plugin, 5);
    try {
        // Text that does not start with a number, or one out of range, makes stoll throw, and the
        // order becomes 0; "12abc" gives 12.
        FOrder = std::stoll(Child(plugin, 6));
    } catch (...) {
        FOrder = 0;
    }
    FCategory = Child(plugin, 7);
    const TXMLNode* location = TXMLParser::ChildAt(plugin, 8);
    FAppKey = Child(location, 0);
    FAppValue = Child(location, 1);
    FAppIconFile = Child(location, 2);
    const TXMLNode* running = TXMLParser::ChildAt(plugin, 10);
    FRunTitle = Child(running, 0);
    FRunExe = Child(running, 1);
    const TXMLNode* icons = TXMLParser::ChildAt(plugin, 11);
    FAppIcon = DecodeIcon(Child(icons, 0));
    FItemIcon = DecodeIcon(Child(icons, 1));
    // Resolved before the items are read, because their $APP_PATH$ needs FAppFolder.
    ResolveAppFolder(registry);
    const TXMLNode* items = TXMLParser::ChildAt(plugin, 9);
    if (!items)
        return;
    for (const TXMLNodePtr& node : items->Children) {
        TTRes item;
        item.Kind = ItemKind(node->Name);
        item.Path = node->Value.ToString();
        // Unknown elements and items with empty text are dropped. The "sub" attribute is optional.
        if (item.Kind < 0 || item.Path.empty())
            continue;
        if (TXMLParser::HasAttribute(node.get(), "sub"))
            item.Sub = TXMLParser::GetAttribute(node.get(), "sub").ToString();
        // With no resolved folder, $APP_PATH$ stays in the path. Example: folder "/opt/app/" and
        // "$APP_PATH$/data" give "/opt/app//data", and the "//" then becomes "/".
        if (!FAppFolder.empty())
            item.Path = ReplaceAll(ReplaceAll(item.Path, "$APP_PATH$", FAppFolder), "//", "/");
        // Example: application "Editor" and item "Settings" give "Editor-Settings"; with no
        // application name, only "Settings".
        item.FolderName = FAppName.empty() ? FItemName : FAppName + "-" + FItemName;
        Items.push_back(std::move(item));
    }
}

// FInstalled is only ever set to false here, on failure; a location that resolves leaves it as it
// was.
void TKelvoPlugin::ResolveAppFolder(RegistryStore& registry) {
    FAppFolder.clear();
    if (FAppKey.empty())
        return;
    // Here applications are files and folders: a location that is a path
    // names the application itself.
    if (FAppKey.front() == '/') {
        // A folder keeps its own path with a trailing '/'; a file gives the folder that holds it.
        if (IsDirectory(FAppKey))
            FAppFolder = FAppKey.back() == '/' ? FAppKey : FAppKey + "/";
        else if (IsRegularFile(FAppKey))
            FAppFolder = FolderOfPath(FAppKey);
        else
            FInstalled = false;
        return;
    }
    std::string location = FAppKey;
    // A location with an extension, such as "tool.exe", is looked up under the App Paths key of
    // HKEY_LOCAL_MACHINE.
    if (HasExtension(location))
        location = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" +
                   location;
    // A location with no backslash is taken whole as the root name, with an empty key.
    const size_t at = location.find('\\');
    const RegRoot root = RootFromName(location.substr(0, at)).value_or(RegRoot::CurrentUser);
    const std::string key = at == std::string::npos ? std::string() : location.substr(at + 1);
    if (!registry.KeyExists(root, key)) {
        FInstalled = false;
        return;
    }
    const std::string value = registry.ReadText(root, key, FAppValue).value_or("");
    // A value with an extension is taken as a file, and its folder is used; any other value is
    // used as it is. A missing value leaves the folder empty.
    FAppFolder = HasExtension(value) ? FolderOfPath(value) : value;
}

std::string TKelvoPlugin::AppIconPath() const {
    if (FAppIconFile.empty() || FAppFolder.empty())
        return {};
    // Example: "/opt/app" and "icon.png" give "/opt/app/icon.png". The result is empty when either
    // part is missing.
    return (FAppFolder.back() == '/' ? FAppFolder : FAppFolder + "/") + FAppIconFile;
}

// A linear search that returns the first plugin with this GUID, or null when none has it.
TKelvoPlugin* TKelvoPluginsCollection::Find(std::string_view guid) const {
    for (const auto& plugin : plugins_)
        if (plugin->FGuid == guid)
            return plugin.get();
    return nullptr;
}

void TKelvoPluginsCollection::LoadFolders(const std::vector<std::string>& folders,
                                          RegistryStore& registry) {
    std::set<std::string> seen;
    for (const std::string& folder : folders) {
        std::vector<ListedEntry> entries;
        ListFolder(folder, entries); // a folder that is not there holds nothing
        // Sorting by name makes the load order within a folder alphabetical, whatever order the
        // listing returns.
        std::sort(entries.begin(), entries.end(),
                  [](const ListedEntry& a, const ListedEntry& b) { return a.Name < b.Name; });
        for (const ListedEntry& entry : entries) {
            const std::string& name = entry.Name;
            // Folders, names of four characters or fewer (so ".xml" alone), names not ending in
            // lower-case ".xml", and names already loaded from an earlier folder are all skipped.
            if (entry.Folder || name.size() <= 4 || name.compare(name.size() - 4, 4, ".xml") != 0 ||
                !seen.insert(name).second)
                continue;
            auto plugin = std::make_unique<TKelvoPlugin>();
            plugin->LoadFromFile(ChildPath(folder, name), registry);
            Add(std::move(plugin));
        }
    }
}

std::vector<std::string> PluginFolders(const std::string& installPath) {
    // The install folder comes first, so its files win over same-named files in the program files
    // folder. Both paths are joined directly to "Plugins", so installPath must end in a separator.
    return {installPath + "Plugins", ProgramFilesFolder() + "Plugins"};
}

} // namespace kelvo
