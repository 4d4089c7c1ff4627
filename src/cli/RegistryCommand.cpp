/*
 * Exports a registry key to a file or to standard output, and imports a file of registry values,
 * turning each outcome into an exit code.
 */
#include "Commands.h"

#include "sources/IORegistry.h"

#include <iostream>

namespace kelvo::cli {

int RunRegistryExport(const std::string& key, const std::string& file) {
    TIORegistry exporter;
    // Without a file the lines go to standard output.
    exporter.ExportDestination = file.empty() ? TExportImport::eiProperty : TExportImport::eiFile;
    exporter.Filename = file;
    // The key is split at its first backslash. "ROOT\A\B" gives the root "ROOT" and the path
    // "\A\B", which keeps its leading backslash; a key without one gives an empty path.
    const size_t at = key.find('\\');
    if (!exporter.Export(key.substr(0, at), at == std::string::npos ? "" : key.substr(at))) {
        std::cerr << "Cannot write " << file << ".\n";
        return kExitErrors;
    }
    // Lines collected in RegistryData are printed with CR LF endings.
    for (const std::string& line : exporter.RegistryData)
        std::cout << line << "\r\n";
    return kExitSuccess;
}

int RunRegistryImport(const std::string& file) {
    try {
        TIORegistry importer;
        if (importer.Import(file))
            return kExitSuccess;
        std::cerr << "Not every value of " << file << " could be written.\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
    }
    return kExitErrors;
}

} // namespace kelvo::cli
