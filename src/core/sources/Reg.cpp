#include "sources/Reg.h"

#include "files/LocalFiles.h"
#include "sources/IORegistry.h"

#include <fstream>
#include <stdexcept>

#include <algorithm>

namespace kelvo {

void TRegCollection::Add(TReg item) {
    const auto same = [&](const TReg& existing) { return existing.Path == item.Path; };
    if (std::none_of(items_.begin(), items_.end(), same))
        items_.push_back(std::move(item));
}

void TRegCollection::Remove(const std::string& path) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const TReg& existing) { return existing.Path == path; });
    if (it != items_.end())
        items_.erase(it);
}

void WriteRegistryExport(std::ostream& out, RegistryStore& store, const std::string& path,
                         const std::function<void(bool& abort)>& abort) {
    TIORegistry exporter(store);
    exporter.ExportDestination = TExportImport::eiProperty;
    exporter.OnAbortEvent = abort;
    const size_t at = path.find('\\');
    exporter.Export(path.substr(0, at), at == std::string::npos ? "" : path.substr(at));
    for (size_t i = 0; i < exporter.RegistryData.size(); ++i)
        out << exporter.RegistryData[i]
            << (i + 1 == exporter.RegistryData.size() ? "\r\r\n" : "\r");
}

void TRegCollection::ExportAll(RegistryStore& store,
                               const std::function<void(bool& abort)>& abort) const {
    try {
        const size_t slash = RegistryFile.rfind('/');
        if (slash != std::string::npos && slash > 0)
            MakeFolders(RegistryFile.substr(0, slash));
        std::ofstream out(RegistryFile, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot create " + RegistryFile);
        for (const TReg& item : items_)
            WriteRegistryExport(out, store, item.Path, abort);
        if (!out.flush())
            throw std::runtime_error("cannot write " + RegistryFile);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Cannot export registry file. ") + error.what());
    }
}

void TRegCollection::Import(RegistryStore& store) const {
    TIORegistry importer(store);
    importer.Import(RegistryFile);
}

} // namespace kelvo
