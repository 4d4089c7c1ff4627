/*
 * Puts the plug-in data of a backup back in place, either from plain copies under a set folder or
 * from the members of an archive. Restore lists the chosen plug-ins and first resolves mail
 * identities when a mail-client plug-in is among them. It then hands each plug-in to
 * RestorePlugin, which copies the identity mapping into the plug-in and either restores its mail
 * files or walks its items. Each item becomes a file, a folder or a registry import, and every
 * file goes through either the caller's overwrite rule or this object's own. Restored files are
 * counted into the TBO's totals.
 */
#include "restore/PluginRestore.h"

#include "engine/Backup.h"
#include "engine/ChosenPlugins.h"
#include "engine/PluginBackup.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/zip/ZipReader.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "platform/RegistryStore.h"
#include "restore/RestoreTargets.h"
#include "sources/IORegistry.h"
#include "task/KBTPlugin.h"
#include "util/TextReplace.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kelvo {

namespace {

// Reads the whole file in binary, and answers false only when it cannot be opened.
bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream data;
    data << in.rdbuf();
    text = data.str();
    return true;
}

} // namespace

// tokens_ is taken once, so every item of this restore expands its path with the same tokens.
PluginRestore::PluginRestore(TBO& bo, PluginSource source, RegistryStore& registry)
    : bo_(bo), source_(std::move(source)), registry_(registry), tokens_(PluginTokens::Current()),
      ownRule_(bo) {}

PluginRestore::~PluginRestore() {
    // Root is a working folder of extracted files only when there is an archive; a plain set
    // folder is left in place.
    if (source_.Archive && IsDirectory(source_.Root))
        RemoveTree(source_.Root);
}

void PluginRestore::Restore() {
    const std::vector<ChosenPlugin> chosen =
        ChosenPlugins(bo_.FBackup.Task(), bo_.FBackup.Environment());
    // A false answer leaves every plug-in unrestored, mail clients or not.
    if (!ResolveIdentities(chosen))
        return;
    for (const ChosenPlugin& plugin : chosen) {
        if (bo_.IsStopRequested())
            return;
        RestorePlugin(*plugin.Plugin, *plugin.Choice);
    }
}

bool PluginRestore::ResolveIdentities(const std::vector<ChosenPlugin>& chosen) {
    std::vector<MailIdentity> stored;
    bool needed = false;
    for (const ChosenPlugin& plugin : chosen) {
        // Only the identity mail client's plug-ins add stored identities. Without one, no mapping
        // is asked for and mapping_ stays empty.
        if (plugin.Plugin->FAppName != kIdentityMailClient)
            continue;
        needed = true;
        AddStoredIdentities(*plugin.Choice, stored);
    }
    if (!needed)
        return true;
    bo_.SetStatus(Msg("_ResolvingIdent"));
    RunHost* host = bo_.Host();
    // Without a host nobody is asked; the mapping comes from RunHost::SameIdentities.
    mapping_ = host ? host->MapIdentities(bo_.FBackup, stored, MachineIdentities(registry_))
                    : RunHost::SameIdentities(stored);
    // An empty mapping, or lists of unequal length, counts as no fit. For example, three old ids
    // with two new ids stop the whole restore.
    return !mapping_.OldIds.empty() && mapping_.OldIds.size() == mapping_.NewIds.size() &&
           mapping_.OldIds.size() == mapping_.NewNames.size();
}

void PluginRestore::RestorePlugin(TKelvoPlugin& plugin, const TKBTPlugin& choice) {
    BeginPlugin(bo_, plugin, choice);
    // Every plug-in gets the same mapping, which is empty when no identities were needed.
    plugin.OldIds = mapping_.OldIds;
    plugin.NewIds = mapping_.NewIds;
    plugin.NewNames = mapping_.NewNames;
    // A plug-in with mail files takes each of them, by file name, from the folder of its first
    // item; its items are not walked. Without items, it restores nothing.
    if (!plugin.FMailFiles.empty()) {
        if (plugin.Items.empty())
            return;
        const std::string folder = PlugFolder(plugin.Items.front(), "");
        for (const std::string& entry : plugin.FMailFiles) {
            const std::string path = DataFilePath(entry);
            RestoreFile(folder + "/" + NameOfPath(path), path);
        }
        return;
    }
    ForEachItem(bo_, plugin,
                [&](TTRes& item, const std::string& ident) { RestoreItem(item, ident); });
}

void PluginRestore::RestoreItem(TTRes& item, const std::string& ident) {
    // The trailing slash is dropped before the last name is taken from the path.
    const std::string path = WithoutTrailingSlash(item.ExpandedPath(tokens_));
    const std::string folder = PlugFolder(item, ident); // always the stored identity
    // Any kind other than file or folder is treated as registry data kept in the item's folder.
    if (item.Kind == kPluginFile)
        RestoreFile(folder + "/" + NameOfPath(path), path);
    else if (item.Kind == kPluginFolder)
        RestoreFolder(folder + "/" + NameOfPath(path), path);
    else
        RestoreRegistry(folder, ident, item);
}

void PluginRestore::Count(const std::string& target, bool bytesCounted) {
    // The size is read from the target after it has been written.
    const int64_t size = FileSize(target);
    ++bo_.FFilesProcessed;
    ++bo_.FFilesTransferred;
    if (bo_.FThread) {
        bo_.FThread->FTotalSize += size;
        if (!bytesCounted)
            bo_.FThread->FTransferred += size;
    }
}

void PluginRestore::RestoreFile(const std::string& stored, const std::string& target) {
    if (source_.Archive) {
        const ZipMember* member = source_.Archive->Find(stored);
        // A missing member, a folder that cannot be made, or a declined overwrite skips the file
        // without a log entry.
        if (!member || !MakeFolders(ParentFolder(target)) || !Rule().MayReplace(target))
            return;
        try {
            source_.Archive->Extract(*member, target, source_.Password);
            // Extraction reports no bytes as it goes, so Count adds them to the transferred total
            // as well.
            Count(target, false);
        } catch (const std::exception&) {
            // A member that cannot be extracted is passed over.
        }
        return;
    }
    // A source that is not a regular file is passed over. Copy reports its bytes through its
    // progress callback, so Count is told they are counted already.
    const std::string from = ChildPath(source_.Root, stored);
    // Copied beside the target and renamed over it when complete.
    if (IsRegularFile(from) && Rule().Copy(from, target))
        Count(target, true);
}

void PluginRestore::RestoreFolder(const std::string& stored, const std::string& target) {
    if (source_.Archive) {
        // The trailing slash keeps a folder "Mail" from taking the members of "Mail2".
        const std::string prefix = stored + "/";
        for (const ZipMember& member : source_.Archive->Members()) {
            if (member.IsFolder() || member.Name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string below = member.Name.substr(prefix.size());
            // A member whose remaining path StaysBelow rejects is not written.
            if (StaysBelow(below))
                RestoreFile(member.Name, ChildPath(target, below));
        }
        return;
    }
    std::vector<ListedEntry> entries;
    // A source folder that cannot be listed restores nothing and makes no target folder.
    if (!ListFolder(ChildPath(source_.Root, stored), entries))
        return;
    MakeFolders(target);
    for (const ListedEntry& entry : entries) {
        if (bo_.IsStopRequested())
            return;
        // The stored path grows by one name at each level, so nested files keep their place
        // relative to the set.
        const std::string below = stored + "/" + entry.Name;
        if (entry.Folder)
            RestoreFolder(below, ChildPath(target, entry.Name));
        else
            RestoreFile(below, ChildPath(target, entry.Name));
    }
}

void PluginRestore::RestoreRegistry(const std::string& folder, const std::string& ident,
                                    const TTRes& item) {
    // An archive's registry file is extracted to the same relative place under Root, so both
    // sources read the file from one path.
    const std::string file = ChildPath(ChildPath(source_.Root, folder), "Registry.reg");
    try {
        if (source_.Archive) {
            const ZipMember* member = source_.Archive->Find(folder + "/Registry.reg");
            if (!member || !MakeFolders(ParentFolder(file)))
                return;
            source_.Archive->Extract(*member, file, source_.Password);
        }
        if (!IsRegularFile(file))
            return;
        // An item with no new identity has its file imported as it is.
        if (item.NewIdent.empty()) {
            TIORegistry(registry_).Import(file);
            return;
        }
        // The backup's identity becomes the new one in every line.
        std::string text;
        if (!ReadWhole(file, text))
            return;
        // The rewritten copy goes beside the extracted file and is removed after the import. The
        // new identity's key then gets its id and user name written.
        const std::string renamed = ChildPath(ParentFolder(file), "tmp.reg");
        std::ofstream(renamed, std::ios::binary | std::ios::trunc)
            << ReplaceAll(text, ident, item.NewIdent);
        TIORegistry(registry_).Import(renamed);
        const std::string key = std::string(kIdentitiesKey) + "\\" + item.NewIdent;
        registry_.WriteValueCreatingKey(RegRoot::CurrentUser, key,
                                        RegValue::Text("User ID", item.NewIdent));
        registry_.WriteValueCreatingKey(RegRoot::CurrentUser, key,
                                        RegValue::Text("Username", item.NewUserName));
        ::unlink(renamed.c_str());
    } catch (const std::exception&) {
        // Registry errors of a plug-in do not stop the restore.
    }
}

} // namespace kelvo
