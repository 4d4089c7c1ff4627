/*
 * Reads a task file into a KBT, builds the XML document that stores one, and makes a copy of a
 * task file's text with its password fields emptied. Reading takes GENERAL, SOURCE and DESTINATION
 * through their section readers, then one pass over the root's children picks up the first
 * FTP_SOURCE element and the REGISTRY and PLUGINS extras. A TaskFileConversionError ends reading
 * early, keeping what was read so far. Build writes the sections in the same order, then an FTP
 * snapshot, then the extras.
 */
#include "task/TaskFile.h"

#include "platform/FileIO.h"
#include "task/DestinationSection.h"
#include "task/FtpSnapshot.h"
#include "task/GeneralSection.h"
#include "task/SourceSection.h"
#include "task/TaskFileValues.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace kelvo::TaskFile {

namespace {

// Each key's first child is taken as the name and its second as the path, by position and not by
// element name; the entry's middle field is given an empty text.
void ReadRegistry(const TXMLNode& element, TmSource& source) {
    for (const TXMLNodePtr& key : element.Children)
        source.Registry.Add({TXMLParser::TextOf(TXMLParser::ChildAt(key.get(), 0)), "",
                             TXMLParser::TextOf(TXMLParser::ChildAt(key.get(), 1))});
}

// A plugin's children are taken by position and checked by name (guid at 0, files at 1, idents at
// 2). A child that is missing or named otherwise leaves that part empty, but the plugin is still
// added. An ident without an IdentName attribute gets an empty one.
void ReadPlugins(const TXMLNode& element, TmSource& source) {
    for (const TXMLNodePtr& item : element.Children) {
        TKBTPlugin plugin;
        const TXMLNode* guid = TXMLParser::ChildAt(item.get(), 0);
        if (guid && guid->Name == "guid")
            plugin.Guid = guid->Value.ToString();
        const TXMLNode* files = TXMLParser::ChildAt(item.get(), 1);
        if (files && files->Name == "files")
            for (const TXMLNodePtr& file : files->Children)
                plugin.Files.push_back(file->Value.ToString());
        const TXMLNode* idents = TXMLParser::ChildAt(item.get(), 2);
        if (idents && idents->Name == "idents")
            for (const TXMLNodePtr& ident : idents->Children)
                plugin.Idents.push_back(
                    {ident->Value.ToString(),
                     TXMLParser::HasAttribute(ident.get(), "IdentName")
                         ? TXMLParser::GetAttribute(ident.get(), "IdentName").ToString()
                         : ""});
        source.Plugins.push_back(std::move(plugin));
    }
}

// REGISTRY is written only when there are keys, and PLUGINS only when there is a plugin. The child
// order (name then path; guid, files, idents) is the order the readers above take by position, so
// changing either side alone breaks the round trip.
void WriteExtras(const TmSource& source, TXMLNode& xml) {
    if (source.Registry.Count() > 0) {
        TXMLNode* registry = TXMLParser::AddChild(&xml, "REGISTRY", "");
        for (const TReg& item : source.Registry.Items()) {
            TXMLNode* key = TXMLParser::AddChild(registry, "key", "");
            TXMLParser::AddChild(key, "name", item.Name);
            TXMLParser::AddChild(key, "path", item.Path);
        }
    }
    if (source.Plugins.empty())
        return;
    TXMLNode* plugins = TXMLParser::AddChild(&xml, "PLUGINS", "");
    for (const TKBTPlugin& plugin : source.Plugins) {
        TXMLNode* item = TXMLParser::AddChild(plugins, "plugin", "");
        TXMLParser::AddChild(item, "guid", plugin.Guid);
        TXMLNode* files = TXMLParser::AddChild(item, "files", "");
        for (const std::string& file : plugin.Files)
            TXMLParser::AddChild(files, "file", file);
        TXMLNode* idents = TXMLParser::AddChild(item, "idents", "");
        for (const TKBTPlugin::Identity& ident : plugin.Idents)
            TXMLParser::AddAttribute(TXMLParser::AddChild(idents, "ident", ident.Value),
                                     "IdentName", ident.IdentName);
    }
}

// Sections in file order; each is read only when the one before was found.
TXMLNodePtr ReadSections(const TXMLParser& parser, KBT& task) {
    // GENERAL must come first: its ArchiveFolderName is what DESTINATION is read with below. A
    // missing section stops reading there, and the later sections keep their defaults.
    const TXMLNode* general = parser.FindNode("", {"XML", "GENERAL"});
    if (!general)
        return nullptr;
    GeneralSection::Read(*general, task.FGeneral);
    const TXMLNode* source = parser.FindNode("", {"XML", "SOURCE"});
    if (!source)
        return nullptr;
    SourceSection::Read(*source, task.FSource);
    const TXMLNode* destination = parser.FindNode("", {"XML", "DESTINATION"});
    if (!destination)
        return nullptr;
    DestinationSection::Read(*destination, task.FDestination, task.FGeneral.ArchiveFolderName);
    TXMLNodePtr snapshot;
    // Nodes[0] is taken as the XML root. Only the first FTP_SOURCE is answered and any later one
    // is ignored, while every REGISTRY and PLUGINS element adds its entries.
    for (const TXMLNodePtr& section : parser.Nodes[0]->Children) {
        if (section->Name == "FTP_SOURCE" && !snapshot)
            snapshot = section;
        else if (section->Name == "REGISTRY")
            ReadRegistry(*section, task.FSource);
        else if (section->Name == "PLUGINS")
            ReadPlugins(*section, task.FSource);
    }
    return snapshot;
}

} // namespace

TXMLNodePtr Read(const std::string& path, KBT& task) {
    TXMLParser parser;
    parser.FileName = path;
    parser.LoadFromFile();
    TXMLNodePtr snapshot;
    try {
        // Only the conversion error (as ToInteger and ToNumber raise) is caught; any other
        // exception leaves Read.
        snapshot = ReadSections(parser, task);
    } catch (const TaskFileConversionError&) {
        // What was read before the faulty value stays; the rest keeps its defaults.
    }
    // Sorting also happens when reading stopped early, so the folders and files read so far are in
    // path order.
    task.FSource.SortByPath();
    return snapshot;
}

namespace {

// The match ignores case, so "PASS" or "Password" also count as secrets.
bool IsSecret(const std::string& name) {
    for (const char* secret : {"Pass", "ProxyPass", "password"})
        if (::strcasecmp(name.c_str(), secret) == 0)
            return true;
    return false;
}

// Walks the whole tree, emptying the values of matching elements and of matching attributes at any
// depth.
void ForgetSecrets(TXMLNode& node) {
    if (IsSecret(node.Name))
        node.Value = TVariant(std::string());
    for (TXMLNodeAttr& attribute : node.Attributes)
        if (IsSecret(attribute.Name))
            attribute.Value = TVariant(std::string());
    for (const TXMLNodePtr& child : node.Children)
        ForgetSecrets(*child);
}

} // namespace

std::string TextWithoutSecrets(const std::string& path, const std::string& name) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text)
        throw std::runtime_error("Cannot read the task file " + path + ": " + std::strerror(errno));
    TXMLParser parser;
    parser.LoadFromString(*text);
    for (const TXMLNodePtr& node : parser.Nodes)
        ForgetSecrets(*node);
    // The found node is replaced only when its own name is "Name" in any case, so the copy carries
    // the given task name rather than what the file says.
    if (TXMLNode* stored = parser.FindNode("Name", {"XML", "GENERAL"});
        stored && ::strcasecmp(stored->Name.c_str(), "Name") == 0)
        stored->Value = TVariant(name);
    return parser.SaveToString();
}

TXMLParser Build(KBT& task, bool forceScheduler, SystemTime now, TXMLNodePtr& snapshot,
                 bool snapshotSources) {
    // The version is stamped on the task itself before it is written, not only on the document.
    task.FGeneral.KBT_Version = "1.0.1";
    TXMLParser parser;
    parser.FileName = task.FileName();
    auto xml = std::make_shared<TXMLNode>("XML");
    parser.Nodes.push_back(xml);
    GeneralSection::Write(task.FGeneral, *TXMLParser::AddChild(xml.get(), "GENERAL", ""),
                          forceScheduler);
    SourceSection::Write(task.FSource, *TXMLParser::AddChild(xml.get(), "SOURCE", ""));
    DestinationSection::Write(task.FDestination,
                              *TXMLParser::AddChild(xml.get(), "DESTINATION", ""));
    // An FTP destination keeps the task's shared snapshot unless snapshotSources is set, and
    // nothing is added when the task has none. Otherwise a new snapshot is built from the sources'
    // full names at now. Either one is handed back through snapshot. Other destinations leave
    // snapshot untouched.
    if (task.FDestination.Folder.Endpoint.Kind == kFtpServer && !snapshotSources) {
        snapshot = task.SharedFtpSnapshot();
        if (snapshot)
            xml->Children.push_back(snapshot);
    } else if (task.FDestination.Folder.Endpoint.Kind == kFtpServer) {
        std::vector<std::string> folders, files;
        for (const auto& folder : task.FSource.Folders)
            folders.push_back(folder->FullName());
        for (const auto& file : task.FSource.Files)
            files.push_back(file->FullName());
        snapshot = FtpSnapshot::Build(folders, files, now);
        xml->Children.push_back(snapshot);
    }
    // The extras go after the snapshot, after the three sections.
    WriteExtras(task.FSource, *xml);
    return parser;
}

} // namespace kelvo::TaskFile
