#pragma once

#include "platform/RegistryStore.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

enum class TExportImport { eiFile, eiProperty };

// One step an import file asks for: open a key (creating it), or write a
// value into the key opened last.
struct RegImportStep {
    bool IsKey = false;
    RegRoot Root = RegRoot::CurrentUser;
    std::string Path; // the key, relative to its root
    RegValue Value;
};

// The steps of a registry file's text, lines ending in CR LF, CR or LF.
std::vector<RegImportStep> ParseRegistryText(std::string_view text, const std::string& header);

// Converts registry keys to the REGEDIT4-style text of backups and back. No
// character is escaped; strings and expandable strings are written as
// quoted text, 32-bit integers as dword:, binary data as hex:. Values of other
// types are written as hex(type): so that an import gives them back as they
// were instead of replacing them with empty text.
class TIORegistry {
public:
    explicit TIORegistry(RegistryStore& store = TheRegistry()) : store_(store) {}

    std::string RegHeader = "REGEDIT4";
    char DataNameValueDelim = '=';
    char StringStartEndChar = '"';
    std::string Filename = "RegistryDump.reg";
    RegRoot RootKey = RegRoot::CurrentUser;
    char KeyLevelDelim = '\\';
    char RootStart = '[', RootEnd = ']';
    std::string HexIntPrefix = "dword:";
    std::string BinaryPrefix = "hex:";
    bool IncludeSubKeys = true;
    TExportImport ExportDestination = TExportImport::eiFile;
    TExportImport ImportSource = TExportImport::eiFile;
    std::vector<std::string> RegistryData;
    // Called before each key and each value; setting the flag stops the export.
    std::function<void(bool& abort)> OnAbortEvent;

    // Exports the key (created when missing) with its sub-keys; answers
    // whether the lines were delivered.
    bool Export(const std::string& rootName, const std::string& keyPath);
    // Imports a file (or RegistryData); raises when the file is missing.
    bool Import(const std::string& fileName);

private:
    struct ExportKey {
        std::string Written, Stored; // as the key line shows it, as the store names it
    };
    void Collect(RegRoot root, std::vector<ExportKey>& keys, size_t index, bool deep);
    bool Aborted();
    std::optional<std::vector<std::string>> SubKeys(RegRoot root, const std::string& path);
    std::optional<std::vector<RegValue>> ValuesOf(RegRoot root, const std::string& path);
    void Probe(RegRoot root, const std::string& path);
    std::string KeyLine(const std::string& rootName, const std::string& path) const;
    std::string ValueLine(const RegValue& value) const;
    bool Deliver(const std::vector<std::string>& lines);

    RegistryStore& store_;
    bool abort_ = false;
};

} // namespace kelvo
