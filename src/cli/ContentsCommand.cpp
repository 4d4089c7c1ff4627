/*
 * Implements the contents subcommand. It finds the task, chooses the newest set or a named older
 * one, builds the task's contents tree, and prints it as a tab-separated outline or as JSON. A
 * given path narrows the output to one node, found by names from the top or else by local absolute
 * path, and that node is expanded first. Encrypted contents show only their encrypted line and
 * refuse a path. The exit code is warnings whenever the tree reported any.
 */
#include "Commands.h"
#include "JsonWriter.h"
#include "RestoreChoice.h"
#include "TaskRegistryLoader.h"

#include "platform/RegistryStore.h"
#include "restore/TaskContents.h"

#include <iostream>

namespace kelvo::cli {

namespace {

// These are the names written in the JSON "kind" field; an unknown kind gives "".
const char* KindName(ContentsKind kind) {
    switch (kind) {
    case ContentsKind::Branch:
        return "branch";
    case ContentsKind::EncryptedLine:
        return "encrypted";
    case ContentsKind::PathPart:
        return "path";
    case ContentsKind::Folder:
        return "folder";
    case ContentsKind::File:
        return "file";
    case ContentsKind::RegistryKey:
        return "key";
    case ContentsKind::Plugin:
        return "plugin";
    case ContentsKind::PluginPart:
        return "plugin-item";
    }
    return "";
}

void WriteTime(JsonWriter& json, TDateTime time) {
    // A zero time means no time and is written as null.
    if (time == 0)
        json.Null();
    else
        json.String(ContentsTimeText(time));
}

// A node with the children made so far (all of them when deep).
void WriteNode(JsonWriter& json, const ContentsNode& node, bool deep) {
    // Only file nodes carry state, status, sizes and times.
    json.BeginObject().Key("name").String(node.Name).Key("kind").String(KindName(node.Kind));
    json.Key("path").String(node.Path);
    if (node.Kind == ContentsKind::File) {
        json.Key("state").Integer(node.State).Key("status").String(ContentsText(node, kColStatus));
        json.Key("localSize").Integer(node.LocalSize).Key("localTime");
        WriteTime(json, node.LocalTime);
        json.Key("storedSize").Integer(node.StoredSize).Key("storedTime");
        WriteTime(json, node.StoredTime);
    }
    if (!node.Hint.empty())
        json.Key("hint").String(node.Hint);
    // Only children that have already been made are written, so a deep write reaches only as far
    // as the tree has been expanded.
    if (deep && !node.Children.empty()) {
        json.Key("children").BeginArray();
        for (const auto& child : node.Children)
            WriteNode(json, *child, true);
        json.EndArray();
    }
    json.EndObject();
}

// A name's tabs and line ends would break the columns: they are written as \t and \n.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

std::string Line(const ContentsNode& node, const std::string& indent) {
    std::string line = indent + Printable(node.Name);
    // Folders of the files are marked as ls -F marks them.
    const bool folder = node.Kind == ContentsKind::Folder || node.Kind == ContentsKind::PathPart;
    // Only a path that starts with '/' and is longer than "/" gets the trailing slash. Registry
    // key names, which do not start with '/', never get one.
    if (folder && node.Path.size() > 1 && node.Path.front() == '/')
        line += "/";
    if (node.Kind == ContentsKind::File)
        for (int column = kColStatus; column < kColumnCount; ++column)
            line += "\t" + ContentsText(node, column);
    return line + "\n";
}

void WriteOutline(const ContentsNode& node, const std::string& indent) {
    for (const auto& child : node.Children) {
        std::cout << Line(*child, indent);
        // Each level is indented by two more spaces.
        WriteOutline(*child, indent + "  ");
    }
}

} // namespace

int RunContents(const ContentsRequest& request) {
    LoadedRegistry loaded;
    const TBackup* entry = loaded.backups->Find(request.task);
    if (!entry) {
        std::cerr << "No task is named \"" << request.task << "\".\n";
        return kExitUsage;
    }
    std::optional<std::string> stack;
    if (!ChooseSet(entry->Task(), request.set, stack))
        return kExitUsage;
    TaskContents contents(entry->Task(), entry->Environment(), TheRegistry(), stack);
    ContentsNode* node = &contents.Root();
    // Encrypted contents are recognised by the root's first child being the encrypted line.
    const bool encrypted = node->Children.front()->Kind == ContentsKind::EncryptedLine;
    if (encrypted && !request.path.empty()) {
        std::cerr << TaskContents::kEncryptedLine << "\n";
        return kExitUsage;
    }
    if (!request.path.empty()) {
        // Names from the top are tried first, and the local absolute path only when they find
        // nothing.
        node = contents.FindByNames(request.path);
        if (!node)
            node = contents.FindLocal(request.absolutePath);
        if (!node) {
            std::cerr << "\"" << request.path << "\" is not among the items of \"" << request.task
                      << "\"; `kelvobackup-cli contents " << request.task << "` shows them.\n";
            return kExitUsage;
        }
        // Makes the found node's children, which are printed below.
        contents.Expand(*node);
    }
    // A file is shown itself; anything else by what it holds.
    const bool single = node->Kind == ContentsKind::File;
    if (request.json) {
        JsonWriter json;
        json.BeginObject().Key("task").String(request.task).Key("items").BeginArray();
        if (single)
            WriteNode(json, *node, false);
        else
            for (const auto& child : node->Children)
                WriteNode(json, *child, request.path.empty());
        // An encrypted task reports an empty stored source.
        json.EndArray().Key("stored").String(encrypted ? "" : contents.StoredSource());
        json.Key("warnings").BeginArray();
        for (const std::string& warning : contents.Warnings())
            json.String(warning);
        std::cout << json.EndArray().EndObject().Text();
    } else {
        // The column header is left out for encrypted contents, which have no file columns.
        if (!encrypted)
            std::cout << "Name\tStatus\tLocal Size\tLocal Time\tStored Size\tStored Time\n";
        if (single)
            std::cout << Line(*node, "");
        else if (request.path.empty())
            WriteOutline(*node, "");
        else
            for (const auto& child : node->Children)
                std::cout << Line(*child, "");
        if (!encrypted && !contents.StoredSource().empty())
            std::cerr << "Compared with " << contents.StoredSource() << "\n";
        for (const std::string& warning : contents.Warnings())
            std::cerr << "Warning: " << warning << "\n";
    }
    return contents.Warnings().empty() ? kExitSuccess : kExitWarnings;
}

} // namespace kelvo::cli
