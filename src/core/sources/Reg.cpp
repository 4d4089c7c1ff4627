/*
 * Writes registry keys out as text exports. WriteRegistryExport runs a TIORegistry export of one
 * key and streams its RegistryData lines. ExportRegistryKeys opens the collection's file, calls
 * WriteRegistryExport for each key in turn, and wraps any failure in one error with a fixed
 * prefix.
 */
#include "sources/Reg.h"

#include "files/LocalFiles.h"
#include "sources/IORegistry.h"

#include <fstream>
#include <stdexcept>

#include <algorithm>

namespace kelvo {

void WriteRegistryExport(std::ostream& out, RegistryStore& store, const std::string& path,
                         const std::function<void(bool& abort)>& abort) {
    TIORegistry exporter(store);
    exporter.ExportDestination = TExportImport::eiProperty;
    exporter.OnAbortEvent = abort;
    // The part before the first backslash names the root, and the rest, backslash kept, is the key
    // below it. For example, "HKEY_CURRENT_USER\Software" splits into "HKEY_CURRENT_USER" and
    // "\Software", and a bare root name passes "".
    const size_t at = path.find('\\');
    exporter.Export(path.substr(0, at), at == std::string::npos ? "" : path.substr(at));
    for (size_t i = 0; i < exporter.RegistryData.size(); ++i)
        out << exporter.RegistryData[i]
            << (i + 1 == exporter.RegistryData.size() ? "\r\r\n" : "\r");
}

void ExportRegistryKeys(const TRegCollection& keys, RegistryStore& store,
                        const std::function<void(bool& abort)>& abort) {
    const std::string& file = keys.RegistryFile;
    try {
        const size_t slash = file.rfind('/');
        // slash > 0 skips making folders for a file directly under "/", where the folder part
        // would be empty.
        if (slash != std::string::npos && slash > 0)
            MakeFolders(file.substr(0, slash));
        // Binary mode keeps the CR and CR CR LF endings exactly as written; trunc replaces any
        // earlier export.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot create " + file);
        for (const TReg& item : keys.Items())
            WriteRegistryExport(out, store, item.Path, abort);
        // The flush is checked so write errors still buffered in the stream are reported before
        // the file closes.
        if (!out.flush())
            throw std::runtime_error("cannot write " + file);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Cannot export registry file. ") + error.what());
    }
}

} // namespace kelvo
