#pragma once

#include "engine/PlainCopyWalk.h"
#include "sources/KelvoPlugin.h"

#include <set>
#include <string>
#include <vector>

namespace kelvo {

class ArchiveBackup;
class TBO;
class TfDestination;
struct TKBTPlugin;

// Where a backup's plug-in data goes: below Plug in the set folder of
// plain copies, as Plug/... members of the archive, or uploaded below the
// remote set folder. Archives and FTP make their registry exports in a
// working folder of the temporary folder, removed when the object goes.
struct PluginTarget {
    std::string Root;                 // the set folder, or the working folder
    ArchiveBackup* Archive = nullptr; // members of the run's archive
    TfDestination* Destination = nullptr;
    bool Ftp = false;
    std::string RemoteSet; // FTP: the set folder below the base folder
};

// The application-settings plug-ins chosen for a backup task.
class PluginBackup {
public:
    PluginBackup(TBO& bo, PluginTarget target);
    ~PluginBackup();
    PluginBackup(const PluginBackup&) = delete;
    PluginBackup& operator=(const PluginBackup&) = delete;

    // Size-only pass: the files and bytes of every chosen item.
    FolderMeasure Measure();
    // Real pass: each chosen plug-in in task order, a stop check before each.
    void BackUp();

private:
    bool Staged() const { return target_.Archive || target_.Ftp; }
    void BackUpPlugin(TKelvoPlugin& plugin, const TKBTPlugin& choice);
    void BackUpMailFiles(TKelvoPlugin& plugin);
    void BackUpItem(TTRes& item, const std::string& ident);
    void MeasureItem(TTRes& item, FolderMeasure& measure);
    void StoreFile(const std::string& source, const std::string& folder);
    void StoreFolder(const std::string& source, const std::string& folder);
    void StoreRegistry(const std::string& key, const std::string& folder);
    void Upload(const std::string& file, const std::string& folder);
    void DeliverRegistryFiles();
    std::string InRoot(const std::string& relative) const;

    TBO& bo_;
    PluginTarget target_;
    PlainCopyWalk walk_;
    PluginTokens tokens_;
    std::vector<std::string> registryFiles_; // made by this run, with their folders
    std::set<std::string> made_;
};

// "Plug/" + folder name, then the identity and the sub-folder when given.
std::string PlugFolder(const TTRes& item, const std::string& ident);

} // namespace kelvo
