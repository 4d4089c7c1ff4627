#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

// Watches folders with everything below them, folders made later included,
// and reports each change with the path of the watched folder it lies in.
class FolderMonitor {
public:
    using Report = std::function<void(const std::string& watchedFolder)>;
    virtual ~FolderMonitor() = default;
    // Stops watching, then watches these folders; reports come from the
    // monitor's own thread. Folders that cannot be watched are left out.
    virtual void Watch(const std::vector<std::string>& folders, Report report) = 0;
    virtual void Stop() = 0;
};

std::unique_ptr<FolderMonitor> MakeFolderMonitor();

} // namespace kelvo
