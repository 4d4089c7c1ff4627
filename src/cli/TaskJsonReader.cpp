/*
 * Reads the JSON that `show` prints and writes its settings into a KBT. ApplyTaskJson first parses
 * the file and requires GENERAL, SOURCE and DESTINATION objects, then copies their scalar settings
 * through TaskSettings, then the nested ftp object under an "ftp." prefix. After that it rebuilds
 * the source folders and files and adds the registry keys and plug-ins. Any JSON error is raised
 * again as std::invalid_argument naming the file. TaskJsonIsSynchronization reads the same file
 * but never raises.
 */
#include "TaskJsonReader.h"

#include "platform/FileIO.h"
#include "task/KBT.h"
#include "task/TaskSettings.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kelvo::cli {

namespace {

using nlohmann::json;

// The marker `show` prints in place of a password; a secret with this value is left as it was.
const char* const kHidden = "***";

// Integers are tested before other numbers, so 5 stays an int64_t and 0.5 becomes a double. A null
// is taken only for archive.split, where it reads as 0; any other null raises an error naming the
// key.
TaskSettings::Value ValueOf(const std::string& key, const json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null() && key == "archive.split")
        return int64_t{0};
    throw std::invalid_argument("The setting \"" + key + "\" cannot be " + value.dump() + ".");
}

// A section's plain settings; lists and objects are read apart.
void ApplySection(KBT& task, const json& section, const std::string& prefix,
                  std::set<std::string>& chosen) {
    for (const auto& [name, value] : section.items()) {
        const std::string key = prefix + name;
        // These keys are skipped and never reported as chosen: lists and objects are read
        // elsewhere, keys the program keeps are left to it, and the task keeps its own names.
        if (value.is_array() || value.is_object() || TaskSettings::ProgramKept(key) ||
            key == "Name" || key == "ArchiveFolderName")
            continue;
        // Secrets are set only from a real string other than "***", and they never go into chosen.
        if (TaskSettings::IsSecret(key)) {
            if (value.is_string() && value.get<std::string>() != kHidden)
                TaskSettings::SetSecret(task, key, value.get<std::string>());
            continue;
        }
        // Catches an ftp entry that is not an object; an ftp object was already skipped above and
        // is read with its prefix by ApplyTaskJson.
        if (key == "ftp")
            continue;
        TaskSettings::Set(task, key, ValueOf(key, value));
        chosen.insert(key);
    }
}

// A missing key or a value that is not a string reads as "", so a partial entry still builds an
// item.
std::string Text(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

void Credentials(EndpointSettings& endpoint, const json& object) {
    endpoint.UserName = Text(object, "username");
    const std::string password = Text(object, "password");
    // A password printed as "***" becomes empty instead of being stored as those three characters.
    endpoint.Password = password == kHidden ? "" : password;
}

void ApplySources(KBT& task, const json& source) {
    // Folders and files are replaced wholly: a SOURCE without "folders" or "files" leaves the task
    // with none of that kind.
    task.FSource.Folders.clear();
    task.FSource.Files.clear();
    for (const json& folder : source.value("folders", json::array())) {
        auto root = std::make_unique<TDir>(1);
        root->SetPath(Text(folder, "path"));
        root->FInclusionMasks = Text(folder, "InclusionMask");
        root->FExclusionMasks = Text(folder, "ExclusionMask");
        Credentials(root->Endpoint, folder);
        task.FSource.Folders.push_back(std::move(root));
    }
    for (const json& file : source.value("files", json::array())) {
        auto item = std::make_unique<TFis>(1);
        item->SetPath(Text(file, "path"));
        // A missing "special" reads as 0.
        item->Special = file.value("special", int64_t{0});
        item->Info = Text(file, "info");
        item->Info1 = Text(file, "info1");
        Credentials(item->Endpoint, file);
        task.FSource.Files.push_back(std::move(item));
    }
}

void ApplyChoices(KBT& task, const json& document) {
    // Registry keys are added to those the task already has; plug-ins, in contrast, are cleared
    // first and replaced.
    for (const json& key : document.value("REGISTRY", json::array()))
        task.FSource.Registry.Add(TReg{Text(key, "name"), "", Text(key, "path")});
    task.FSource.Plugins.clear();
    for (const json& chosen : document.value("PLUGINS", json::array())) {
        TKBTPlugin plugin;
        plugin.Guid = Text(chosen, "guid");
        for (const json& file : chosen.value("files", json::array()))
            plugin.Files.push_back(file.get<std::string>());
        for (const json& ident : chosen.value("idents", json::array()))
            plugin.Idents.push_back({Text(ident, "value"), Text(ident, "IdentName")});
        task.FSource.Plugins.push_back(std::move(plugin));
    }
}

} // namespace

std::set<std::string> ApplyTaskJson(KBT& task, const std::string& file) {
    const std::optional<std::string> text = ReadWholeFile(file);
    // An unreadable file is reported before any parsing.
    if (!text)
        throw std::invalid_argument("Cannot read " + file + ".");
    json document;
    try {
        document = json::parse(*text);
        std::set<std::string> chosen;
        // All three sections are checked before any is applied, so a document lacking one leaves
        // the task unchanged.
        for (const char* section : {"GENERAL", "SOURCE", "DESTINATION"})
            if (!document.contains(section) || !document[section].is_object())
                throw std::invalid_argument(file + " is no task's settings: it has no \"" +
                                            section + "\" object.");
        ApplySection(task, document["GENERAL"], "", chosen);
        ApplySection(task, document["SOURCE"], "", chosen);
        ApplySection(task, document["DESTINATION"], "", chosen);
        // On the non-const document a missing ftp key reads as null, which is not an object and so
        // is skipped.
        if (const json& ftp = document["DESTINATION"]["ftp"]; ftp.is_object())
            ApplySection(task, ftp, "ftp.", chosen);
        ApplySources(task, document["SOURCE"]);
        ApplyChoices(task, document);
        return chosen;
    } catch (const json::exception& error) {
        throw std::invalid_argument(file + " is no task's settings: " + error.what());
    }
}

bool TaskJsonIsSynchronization(const std::string& file) {
    // Parsing without exceptions turns an unreadable or broken file into a value that is not an
    // object, so the answer is false.
    const json document = json::parse(ReadWholeFile(file).value_or(""), nullptr, false);
    if (!document.is_object() || !document.contains("GENERAL") || !document["GENERAL"].is_object())
        return false;
    // A missing Type counts as 0; only the integer 1 means a synchronization, so 1.0 or "1" do
    // not.
    const json& type = document["GENERAL"].value("Type", json(0));
    return type.is_number_integer() && type.get<int64_t>() == 1;
}

} // namespace kelvo::cli
