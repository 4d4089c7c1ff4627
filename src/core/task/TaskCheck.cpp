/*
 * Checks a task's names, storage settings and paths before they are used, and checks task files on
 * disk. ValidateTask runs ValidateTaskNames, then the dtype and rb ranges, protection, split size,
 * absolute paths, the overlap with the tasks folder through AmongTaskFiles, and the FTP connection
 * fields. Each failure is raised as std::runtime_error with a message meant for the user.
 * CheckTaskFile raises when a file is not a task file and otherwise returns its task name.
 * TaskFileDamage only reports, as text, a file that cannot be read or parsed.
 */
#include "task/TaskCheck.h"

#include "files/Connection.h"
#include "files/zip/ZipVolumeWriter.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "task/KBT.h"
#include "task/TaskName.h"
#include "task/XMLParser.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <strings.h>
#include <unistd.h>

namespace kelvo {

namespace {

// A path that means the same whatever folder the program is started in.
void RequireAbsolute(const std::string& what, const std::string& path) {
    if (path.empty())
        throw std::runtime_error(what + " is not set: the task names no folder for it.");
    // "~/backup" and "backup/x" both fail here, since neither is expanded.
    if (path.front() != '/')
        throw std::runtime_error(what + " \"" + path +
                                 "\" is not an absolute path: give it from \"/\" (a \"~\" or a "
                                 "relative path is not expanded).");
}

} // namespace

void ValidateSetName(const std::string& name) {
    // The set name becomes a folder or file name of its own in the destination, so a "/" would
    // reach into subfolders and "." or ".." would name existing folders.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        HasControlCharacter(name))
        throw std::runtime_error("The backup set name \"" + Printable(name) +
                                 "\" cannot be used: it may not be empty, contain \"/\" or "
                                 "control characters, or be \".\" or \"..\".");
}

std::string StackedSetName(const std::string& setName, const std::string& stack) {
    // An empty stack is the plain set itself. Example: set "Daily" and stack "2" give "Daily 2".
    if (stack.empty())
        return setName;
    if (stack == "." || stack == ".." || stack.find('/') != std::string::npos ||
        HasControlCharacter(stack))
        throw std::runtime_error("The stacked set name \"" + Printable(stack) +
                                 "\" of the task file cannot be used: it may not contain \"/\" "
                                 "or control characters, or be \".\" or \"..\".");
    const std::string name = setName + " " + stack;
    // The joined name is checked as a set name too, so a bad setName fails here even when the
    // stack is fine.
    ValidateSetName(name);
    return name;
}

void ValidateTaskNames(const KBT& task) {
    ValidateTaskName(task.FGeneral.Name);
    // A synchronization keeps no set: its name may be empty, never harmful.
    const std::string& set = task.FGeneral.ArchiveFolderName;
    // A synchronization (Type 1) with an empty set skips this check; one with a set name is still
    // checked.
    if (task.FGeneral.Type != 1 || !set.empty())
        ValidateSetName(set);
    // Its files ("<set> <stack>", ".zip", ".z01", work names) must still fit
    // a file name of 255 bytes.
    if (set.size() > kMaxTaskNameBytes)
        throw std::runtime_error("The backup set name \"" + Printable(set.substr(0, 40)) +
                                 "...\" cannot be used: a set name may have at most " +
                                 std::to_string(kMaxTaskNameBytes) + " bytes.");
    // Every stack must have a name and make a valid joined name; the joined name is only checked
    // and then dropped.
    for (const std::string& stack : task.FDestination.Stacks) {
        if (stack.empty())
            throw std::runtime_error("The task file lists a stacked set without a name.");
        StackedSetName(task.FGeneral.ArchiveFolderName, stack);
    }
}

void ValidateProtection(const KBT& task) {
    const TmDestination& destination = task.FDestination;
    const std::string& security = destination.Archive.FSecurity;
    // Exactly three values, compared with their case.
    if (security != "" && security != "Zip" && security != "AES")
        throw std::runtime_error("The task's archive security \"" + Printable(security) +
                                 "\" is unknown: it is empty (no protection), \"Zip\" or "
                                 "\"AES\". The task file is damaged.");
    const bool container = destination.dtype == kAesArchive;
    // AES security goes with the AES form and only with it, and plain copies take no security. So
    // ZIP and self-extracting accept "" or "Zip". Example: the AES form with "Zip" fails, and so
    // does ZIP with "AES".
    if (container != (security == "AES") ||
        (destination.dtype == kPlainCopies && !security.empty()))
        throw std::runtime_error("The task's storage form (dtype " +
                                 std::to_string(destination.dtype) +
                                 ") and its archive security (\"" + security +
                                 "\") disagree: the task file is damaged.");
}

void ValidateTask(const KBT& task) {
    ValidateTaskNames(task);
    // A form or place the program does not know must not become another.
    const TmDestination& destination = task.FDestination;
    if (destination.dtype < kPlainCopies || destination.dtype > kAesArchive)
        throw std::runtime_error("The task's storage form (dtype " +
                                 std::to_string(destination.dtype) +
                                 ") is unknown: 0 plain copies, 1 ZIP, 2 self-extracting, 3 AES.");
    if (destination.rb < kRemovableDisk || destination.rb > kOpticalDisc)
        throw std::runtime_error("The task's destination kind (rb " +
                                 std::to_string(destination.rb) + ") is unknown.");
    // Synchronizations skip both the protection and the split-size checks.
    if (task.FGeneral.Type != 1)
        ValidateProtection(task);
    const TAr& archive = destination.Archive;
    // Only an archive that is split is checked: a volume below ZipVolumeWriter::kMinimumVolume is
    // refused with SplitSizeText's message.
    if (task.FGeneral.Type != 1 && destination.archive && archive.FSplit &&
        archive.FSplitSize < ZipVolumeWriter::kMinimumVolume)
        throw std::runtime_error(SplitSizeText(archive.FSplitSize));
    // Paths on an FTP server are not local, so they are exempt; files whose Special is nonzero are
    // exempt as well.
    for (const auto& folder : task.FSource.Folders)
        if (folder->Endpoint.Kind != kFtpServer)
            RequireAbsolute("The source folder", folder->FullName());
    for (const auto& file : task.FSource.Files)
        if (file->Endpoint.Kind != kFtpServer && file->Special == 0)
            RequireAbsolute("The source file", file->FullName());
    if (task.FDestination.Folder.Endpoint.Kind != kFtpServer)
        RequireAbsolute("The destination", task.FDestination.Folder.FullName());
    if (const std::string among = AmongTaskFiles(task, task.Folder()); !among.empty())
        throw std::runtime_error(among);
    // What a server is sent may not end a command and start another.
    const auto& ftp = task.FDestination.Folder.Endpoint.Ftp;
    // Runs only for an FTP destination that has connection details, and reports the first problem
    // as "Field: Message".
    if (task.FDestination.rb == kFtpServer && ftp)
        if (const auto problem = FindConnectionProblem(*ftp))
            throw std::runtime_error(problem->Field + ": " + problem->Message);
}

std::string OneSpelling(const std::string& path) {
    // Links are resolved through RealPath; when that yields nothing, the lexical form is used, so
    // a folder that does not exist still compares.
    const std::string real = RealPath(path);
    std::string folder =
        real.empty() ? std::filesystem::path(path).lexically_normal().string() : real;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

namespace {

// The same separator rule as in AtOrBelow: "/tasks2" is not below "/tasks".
bool SameOrBelow(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            (folder == "/" || path[folder.size()] == '/'));
}

} // namespace

std::string AmongTaskFiles(const KBT& task, const std::string& tasksFolder) {
    const TmDestination& destination = task.FDestination;
    // FTP, empty or relative destinations cannot be compared with a local folder, so they pass
    // here.
    if (tasksFolder.empty() || destination.rb == kFtpServer ||
        destination.Folder.FullName().empty() || destination.Folder.FullName().front() != '/')
        return {};
    const std::string tasks = OneSpelling(tasksFolder);
    const std::string folder = OneSpelling(destination.Folder.FullName());
    // A backup's plain set is a folder of its own name there; a
    // synchronization's second folder is the folder itself.
    const std::string set = task.FGeneral.Type == 1 || task.FGeneral.ArchiveFolderName.empty()
                                ? folder
                                : folder + "/" + task.FGeneral.ArchiveFolderName;
    // Refused either way: the destination lies in the tasks folder, or the tasks folder lies in
    // the set folder, which a run would fill or replace. Example: tasks "/home/u/tasks",
    // destination "/home/u", set "tasks" gives the set "/home/u/tasks" and is refused; set "Daily"
    // passes.
    if (SameOrBelow(folder, tasks) || SameOrBelow(tasks, set))
        return "The destination " + destination.Folder.FullName() +
               " would put the task's files among the program's own task files (" + tasks +
               "), or replace them: choose a folder outside it.";
    return {};
}

std::string CheckTaskFile(const std::string& path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text)
        throw std::runtime_error("Cannot read the task file " + path + ": " + std::strerror(errno));
    const std::string notATask = "The file " + path + " is no task file: ";
    TXMLParser parser;
    parser.LoadFromString(*text);
    if (!parser.Fault.empty())
        throw std::runtime_error(notATask + parser.Fault + ".");
    // Exactly one top-level node is accepted, and its name is matched without case.
    const TXMLNode* root = parser.Nodes.size() == 1 ? parser.Nodes.front().get() : nullptr;
    if (!root || ::strcasecmp(root->Name.c_str(), "XML") != 0)
        throw std::runtime_error(notATask + "its document is not one <XML> element.");
    for (const char* section : {"GENERAL", "SOURCE", "DESTINATION"})
        if (!parser.FindNode("", {"XML", section}))
            throw std::runtime_error(notATask + "it has no <" + section + "> section.");
    // Where the task's reader takes it from.
    const TXMLNode* name = TXMLParser::ChildAt(parser.FindNode("", {"XML", "GENERAL"}), 3);
    // The name is taken by position, as the fourth child of GENERAL, whatever that element is
    // called; an empty value fails.
    if (!name || name->Value.ToString().empty())
        throw std::runtime_error(notATask + "its <GENERAL> section names no task (<Name>).");
    return name->Value.ToString();
}

std::string TaskFileDamage(const KBT& task) {
    const std::string path = task.FileName();
    // A missing file is no damage: the empty answer lets the caller go on.
    if (::access(path.c_str(), F_OK) != 0)
        return {};
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text)
        return "Cannot read the task file " + path + ": " + std::strerror(errno);
    TXMLParser parser;
    parser.LoadFromString(*text);
    // Only a parse fault counts here; the values in the file are not checked.
    if (!parser.Fault.empty())
        return "The task file " + path + " is damaged (" + parser.Fault +
               "): its settings cannot be trusted.";
    return {};
}

} // namespace kelvo
