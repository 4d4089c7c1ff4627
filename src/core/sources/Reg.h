#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kelvo {

class RegistryStore;

// Writes the export of the key at path (its first level the root's name,
// sub-keys included) to out: each line ends with CR, the last with CR CR LF.
void WriteRegistryExport(std::ostream& out, RegistryStore& store, const std::string& path,
                         const std::function<void(bool& abort)>& abort);

// A registry key chosen as a backup source: its display name and full path,
// whose first level names the root (HKEY_CURRENT_USER\Software\Example).
struct TReg {
    std::string Name;
    std::string Second; // kept empty
    std::string Path;
    bool operator==(const TReg&) const = default;
};

// The task's registry keys and the path of its exported "Registry.reg".
class TRegCollection {
public:
    size_t Count() const { return items_.size(); }
    const TReg& Item(size_t index) const { return items_.at(index); }
    const std::vector<TReg>& Items() const { return items_; }
    // Ignored when an item with exactly the same path is present.
    void Add(TReg item);
    // Removes the first item with exactly that path.
    void Remove(const std::string& path);

    // Exports every item into RegistryFile (its folder made): each export's
    // lines end with CR, its last line with CR CR LF. The handler may abort.
    // Raises "Cannot export registry file. " and the cause.
    void ExportAll(RegistryStore& store, const std::function<void(bool& abort)>& abort) const;
    // Imports RegistryFile; raises when it is missing.
    void Import(RegistryStore& store) const;

    std::string RegistryFile;

private:
    std::vector<TReg> items_;
};

} // namespace kelvo
