/*
 * Keeps the list of registered tasks in step with the project file, an XML list of task file
 * paths. It reads the per-user project file when one exists and the shared one otherwise. Each
 * accepted path becomes a TBackup in FItems, and the list is written back whenever entries are
 * added, imported, duplicated, deleted or renamed. Only paths passing IsOwnTaskFile are
 * registered. The host is told through ShowEntry after an entry is added and RemoveEntry before
 * one is erased, so its view matches FItems. A counter file supplies the number appended to the
 * names of new tasks.
 */
#include "engine/Backups.h"

#include "engine/TaskRename.h"
#include "files/FolderListing.h"
#include "log/MessageTable.h"
#include "platform/Environment.h"
#include "platform/FileIO.h"
#include "task/NextRunTime.h"
#include "task/TaskCheck.h"
#include "task/TaskName.h"
#include "task/XMLParser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace kelvo {

namespace {

// Why a task file was not written, as the system said it.
std::string NotSavedText(const KBT& task, int error) {
    // std::strerror turns the saved errno into text, e.g. ENOSPC gives "...: No space left on
    // device.".
    return "The task \"" + task.FGeneral.Name + "\" cannot be saved to " + task.FileName() + ": " +
           std::strerror(error) + ".";
}

// The file name without ".kbt", removed wherever it stands, ignoring case.
std::string TaskNameOfPath(const std::string& path) {
    // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is
    // taken.
    std::string name = path.substr(path.rfind('/') + 1);
    // After an erase i is not advanced, so a ".kbt" that follows is also removed: "x.kbt.kbt"
    // loses the piece at 1 twice and gives "x".
    for (size_t i = 0; i + 4 <= name.size();) {
        std::string piece = name.substr(i, 4);
        std::transform(piece.begin(), piece.end(), piece.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (piece == ".kbt")
            name.erase(i, 4);
        else
            ++i;
    }
    return name;
}

// An empty string is no number, so an empty counter line is never incremented.
bool IsNumber(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

// The trailing slash lets the project, counter and folder names below be built by plain
// concatenation.
TBackups::TBackups(std::string folder, std::string logonUser, TaskEnvironment environment,
                   TaskRegistryHost& host, TOptions* options)
    : FFolder(WithTrailingSlash(std::move(folder))), logonUser_(std::move(logonUser)),
      environment_(std::move(environment)), host_(host), options_(options) {
    // An Options pointer already in the environment is kept; only a missing one is filled from the
    // constructor argument.
    if (!environment_.Options)
        environment_.Options = options;
    FProjectFile = ProjectFileToRead();
}

std::string TBackups::PerUserProjectFile() const {
    // For folder "/d/" and user "u" this gives "/d/u_KelvoBackup.prj".
    return FFolder + logonUser_ + "_KelvoBackup.prj";
}

std::string TBackups::ProjectFileToRead() const {
    return IsFile(PerUserProjectFile()) ? PerUserProjectFile() : FFolder + "KelvoBackup.prj";
}

std::string TBackups::CounterFile() const {
    return FFolder + logonUser_ + "Counter.txt";
}

std::vector<std::string> TBackups::ProjectPaths() const {
    // A missing file and a damaged one both give an empty list here.
    return ReadProjectPaths().value_or(std::vector<std::string>{});
}

std::optional<std::vector<std::string>> TBackups::ReadProjectPaths(std::string* fault) const {
    TXMLParser parser;
    parser.FileName = ProjectFileToRead();
    // A missing file leaves fault untouched, which lets LoadProject tell "missing" (empty fault)
    // from "damaged".
    if (!IsFile(parser.FileName))
        return std::nullopt;
    parser.LoadFromFile();
    const TXMLNode* backups = parser.FindNode("", {"XML", "backups"});
    if (!backups || !parser.Fault.empty()) {
        if (fault)
            *fault = !parser.Fault.empty() ? parser.Fault : "it lists no <backups>";
        return std::nullopt;
    }
    std::vector<std::string> paths;
    // The element name comes from the message table, the same call SaveProject uses, so written
    // and read names match.
    const std::string element = Msg("_Backup");
    for (const TXMLNodePtr& child : backups->Children)
        if (child->Name == element)
            paths.push_back(child->Value.ToString());
    return paths;
}

std::vector<std::string> TBackups::TaskFilesInTasksFolder() const {
    std::vector<ListedEntry> entries;
    std::vector<std::string> files;
    // A folder that cannot be listed gives an empty list, not an error.
    if (!ListFolder(WithoutTrailingSlash(environment_.TasksFolder), entries))
        return files;
    // The size test rules out a bare ".kbt"; folders and the template are skipped.
    for (const ListedEntry& entry : entries)
        if (!entry.Folder && entry.Name.size() > 4 && entry.Name.ends_with(".kbt") &&
            entry.Name != "default.kbt")
            files.push_back(environment_.TasksFolder + entry.Name);
    // Sorted so a rebuilt project lists tasks in a stable order.
    std::sort(files.begin(), files.end());
    return files;
}

bool TBackups::IsOwnTaskFile(const std::string& path) const {
    // The folder part must equal the tasks folder exactly, so files in subfolders fail, and any
    // path containing "/../" is refused.
    return FolderOfPath(path) == environment_.TasksFolder && path.ends_with(".kbt") &&
           path.find("/../") == std::string::npos && NameOfPath(path) != "default.kbt";
}

// With show, each added entry is also handed to the host's ShowEntry. ProjectDamage collects every
// problem found, one per line.
void TBackups::LoadProject(bool show) {
    FProjectFile = ProjectFileToRead();
    projectDamage_.clear();
    std::string fault;
    std::optional<std::vector<std::string>> paths = ReadProjectPaths(&fault);
    // Only a damaged file triggers the rebuild; a missing project file leaves paths empty and
    // registers nothing.
    if (!paths && !fault.empty()) {
        // Kept aside for whoever wants to look at it; the tasks are found again.
        const std::string aside = FProjectFile + ".damaged";
        ::rename(FProjectFile.c_str(), aside.c_str());
        projectDamage_ = "The project file " + FProjectFile + " is damaged (" + fault +
                         "): it was kept as " + aside +
                         ", and the tasks of the tasks folder are listed again.";
        paths = TaskFilesInTasksFolder();
    }
    bool leftOut = false, failed = false;
    // The path is taken by value so a relocated one can replace it.
    for (std::string path : paths.value_or(std::vector<std::string>{})) {
        // A data folder that moved lists its tasks where they were.
        const std::string here = environment_.TasksFolder + NameOfPath(path);
        // A foreign path is redirected only when a file of the same name is in the tasks folder
        // and no entry of that task name is registered yet, so the same task is not registered
        // twice.
        if (!IsOwnTaskFile(path) && IsOwnTaskFile(here) && IsFile(here) &&
            !Find(TaskNameOfPath(here)))
            path = here;
        if (!IsOwnTaskFile(path)) {
            projectDamage_ += (projectDamage_.empty() ? "" : "\n") +
                              std::string("The project file lists ") + path +
                              ", which is no task file of the tasks folder: it is left out.";
            leftOut = true;
            continue;
        }
        try {
            // Add returns nullptr for a file that is not there; that path is then dropped when the
            // project is next saved, since SaveProject writes only FItems.
            show ? AddAndShow(path) : Add(path);
        } catch (const std::exception& error) {
            projectDamage_ += (projectDamage_.empty() ? "" : "\n") + std::string(error.what());
            failed = true;
        }
    }
    // The project is mended, unless that would drop a task that failed to load now.
    if ((!fault.empty() || leftOut) && !failed)
        SaveProject();
}

// Returns false without touching entries when the project file is missing or unreadable.
bool TBackups::FollowChanges() {
    // A project file being replaced or damaged says nothing: the entries stay.
    const std::optional<std::vector<std::string>> read = ReadProjectPaths();
    if (!read)
        return false;
    const std::vector<std::string>& listed = *read;
    bool changed = false;
    // erase returns the following element, so the iterator is advanced only for kept entries.
    for (auto item = FItems.begin(); item != FItems.end();) {
        const bool kept =
            std::find(listed.begin(), listed.end(), (*item)->Task().FileName()) != listed.end();
        // A running entry stays even when the project no longer lists it.
        if (kept || (*item)->Busy()) {
            // The call comes first so every kept entry takes its changes even after changed is
            // already true.
            changed = (*item)->TakeChangesOnDisk() || changed;
            ++item;
            continue;
        }
        // The host is told before erase destroys the TBackup it refers to.
        host_.RemoveEntry(**item);
        item = FItems.erase(item);
        changed = true;
    }
    for (const std::string& path : listed) {
        const bool known = std::any_of(FItems.begin(), FItems.end(), [&](const auto& item) {
            return item->Task().FileName() == path;
        });
        // Only existing files of the tasks folder that no entry already uses are added.
        if (known || !IsFile(path) || !IsOwnTaskFile(path))
            continue;
        try {
            AddAndShow(path);
            changed = true;
        } catch (const std::exception&) {
            // A task file that cannot be read now is looked at again later.
        }
    }
    return changed;
}

// Always writes the per-user file, listing FItems in their order; the result is SaveToFile's.
bool TBackups::SaveProject() {
    TXMLParser parser;
    parser.FileName = PerUserProjectFile();
    auto xml = std::make_shared<TXMLNode>("XML");
    TXMLNode* backups = TXMLParser::AddChild(xml.get(), "backups", "");
    for (const auto& entry : FItems)
        TXMLParser::AddChild(backups, Msg("_Backup"), entry->Task().FileName());
    parser.Nodes.push_back(xml);
    // FProjectFile points at the per-user file from now on, even if the write below fails.
    FProjectFile = parser.FileName;
    return parser.SaveToFile();
}

// Returns nullptr for a missing file; the entry is neither shown nor written to the project.
TBackup* TBackups::Add(const std::string& path) {
    if (!IsFile(path))
        return nullptr;
    try {
        FItems.push_back(
            std::make_unique<TBackup>(FolderOfPath(path), TaskNameOfPath(path), environment_));
    } catch (const std::exception& error) {
        // Any exception from building the TBackup is replaced by this one, keeping its text as the
        // reason.
        throw std::runtime_error(std::string("Add backup exception!\r\nReason: ") + error.what() +
                                 ".");
    }
    return FItems.back().get();
}

TBackup* TBackups::AddAndShow(const std::string& path) {
    TBackup* entry = Add(path);
    if (entry)
        host_.ShowEntry(*entry);
    return entry;
}

// Unlike ImportTaskFile, the path is used where it is and not checked against the tasks folder.
TBackup* TBackups::Import(const std::string& path) {
    TBackup* entry = AddAndShow(path);
    SaveProject();
    return entry;
}

TBackup* TBackups::ImportTaskFile(const std::string& path, const ImportRules& rules) {
    // The name stored in the file names the task, whatever the file is called.
    const std::string name = CheckTaskFile(path);
    // The stored name must pass ValidateTaskName before it is used in file names below.
    ValidateTaskName(name);
    if (name == "default")
        throw std::runtime_error("A task cannot be named \"default\": that is the template "
                                 "every new task starts from.");
    TBackup* known = Find(name);
    // Without a MayReplace callback a name clash is always refused.
    if (known && !(rules.MayReplace && rules.MayReplace(name)))
        throw std::runtime_error("There is allready a backup task with the same name (" + name +
                                 ")!");
    if (known && known->Busy())
        throw std::runtime_error("The task " + name + " is running: it cannot be replaced now.");
    const std::string target = environment_.TasksFolder + name + ".kbt";
    // A file imported from its own target path is neither copied nor, on failure, removed.
    const bool copied = target != path;
    const std::optional<std::string> previous =
        known && copied ? ReadWholeFile(target) : std::nullopt;
    if (copied) {
        auto data = ReadWholeFile(path);
        if (!data || !WriteFileAtomically(target, *data))
            throw std::runtime_error("Cannot copy the task file into " + target + ".");
    }
    // Checked as loaded, before anyone sees it: nothing is half-registered.
    const std::string log = environment_.TasksFolder + name + ".log";
    // Noted so a log created while loading is removed on failure, while a log that was already
    // there stays.
    const bool hadLog = IsFile(log);
    std::unique_ptr<TBackup> entry;
    try {
        // The entry is built from the target and kept out of FItems and the host until every check
        // has passed.
        entry = std::make_unique<TBackup>(environment_.TasksFolder, name, environment_);
        ValidateTask(entry->Task());
        if (rules.Adopt)
            rules.Adopt(entry->Task());
        // A file that names no next run gets one at once, as an editor's
        // save gives it (the date the task was made stays).
        TmGeneral& general = entry->Task().FGeneral;
        if (general.NextRunTime.empty()) {
            // ComputeNextRunTime may change CreateDate, so it is saved and put back around the
            // call.
            const TDateTime created = general.CreateDate;
            ComputeNextRunTime(general, true, DateTimeFromSystem(environment_.TimeSource->Now()));
            general.CreateDate = created;
            entry->Task().Save(false);
        }
    } catch (const std::exception&) {
        // The failed entry is destroyed first; then the target is rolled back to its previous
        // contents, or the copy removed.
        entry.reset();
        if (previous)
            WriteFileAtomically(target, *previous);
        else if (copied)
            ::unlink(target.c_str());
        if (!hadLog)
            ::unlink(log.c_str());
        throw;
    }
    // The replaced entry leaves the host and FItems only once the new one has loaded.
    if (known) {
        host_.RemoveEntry(*known);
        std::erase_if(FItems, [&](const auto& item) { return item.get() == known; });
    }
    FItems.push_back(std::move(entry));
    host_.ShowEntry(*FItems.back());
    SaveProject();
    // Gets nullopt when no task was replaced or the file was not copied.
    if (rules.Replaced)
        *rules.Replaced = previous;
    // Set in memory after the project is saved; the task file is not written again here.
    FItems.back()->Task().FGeneral.bCount = 1; // its restore commands are available at once
    return FItems.back().get();
}

void TBackups::SetLogLimit(LogLimit limit) {
    // Stored in the environment so entries added later start with the same limit.
    environment_.Limit = limit;
    for (const auto& entry : FItems)
        entry->Task().Log().SetLimit(limit);
}

TBackup* TBackups::Find(const std::string& name) const {
    for (const auto& entry : FItems)
        if (entry->Task().FGeneral.Name == name)
            return entry.get();
    return nullptr;
}

std::string TBackups::ReadCounter() const {
    auto text = ReadWholeFile(CounterFile());
    if (!text)
        return "1";
    // Only the first line counts, with a trailing CR removed; a missing file or empty line gives
    // "1".
    std::string line = text->substr(0, text->find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.empty() ? "1" : line;
}

void TBackups::WriteCounter(const std::string& used) const {
    // Eighteen digits at most keep stoll and the + 1 inside long long; "41" writes "42\r\n".
    if (!IsNumber(used) || used.size() > 18)
        return; // a counter that is no number stays as it is
    WriteFileAtomically(CounterFile(), std::to_string(std::stoll(used) + 1) + "\r\n");
}

// A task that runs at logon needs the program to stay resident after its run.
void TBackups::KeepResidentForStartupRuns(const KBT& task) {
    if (task.FGeneral.SWindowsStartup && options_)
        options_->WindowsStartup = true;
}

TBackup* TBackups::NewBackupTask() {
    return NewTask(false);
}

TBackup* TBackups::NewSyncTask() {
    return NewTask(true);
}

// The draft is built from the "default" template with no folder, so nothing in the tasks folder
// exists until the save below.
TBackup* TBackups::NewTask(bool synchronization) {
    auto draft = std::make_unique<TBackup>("", "default", environment_);
    KBT& task = draft->Task();
    task.FGeneral.Type = synchronization ? 1 : 0;
    const std::string counter = ReadCounter();
    // The name is the localized prefix followed by the counter, e.g. counter "3" adds "3".
    task.FGeneral.Name = Msg(synchronization ? "_MySync" : "_MyBackup") + counter;
    const bool lastFolder = !synchronization && options_ && !options_->LastLocalFolder.empty();
    // Backups start in the last local folder when one is known; synchronizations always use the
    // registry folder's backup subfolder.
    task.FDestination.Folder.SetPath(lastFolder ? options_->LastLocalFolder
                                                : FFolder + Msg("_Backup"));
    const TaskEditRequest request{TaskEditRequest::Mode::Wizard, synchronization, !synchronization};
    // A cancelled wizard returns nullptr and leaves the counter as it was.
    if (!host_.EditTask(*draft, request))
        return nullptr;
    task.FDestination.dtype = task.FDestination.DeriveDtype();
    ValidateTask(task);
    // The counter advances only after the task has passed validation.
    WriteCounter(counter);
    host_.ScheduleSaved(*draft, true);
    KeepResidentForStartupRuns(task);
    if (!synchronization)
        task.FGeneral.CreateDate = DateTimeFromSystem(environment_.TimeSource->Now());
    if (!task.Save(false)) // written whole or not at all: nothing half-made stays
        throw std::runtime_error(NotSavedText(task, errno) + " No task was made.");
    const std::string path = task.FileName();
    // The draft is dropped before Add reads the saved file back as the registered entry.
    draft.reset();
    TBackup* entry = AddAndShow(path);
    SaveProject();
    host_.StartupTasksChanged();
    host_.FolderMonitorsChanged();
    return entry;
}

void TBackups::SetRunHost(RunHost* host) {
    // Kept in the environment so entries made later report to the same host.
    environment_.Host = host;
    for (const auto& item : FItems)
        item->Engine().SetHost(host);
}

TBackup* TBackups::Duplicate(TBackup& entry) {
    KBT& task = entry.Task();
    const std::string name = task.FGeneral.Name;
    const std::string archiveName = task.FGeneral.ArchiveFolderName;
    std::string copy = name;
    // Appends "1" until no such file exists, then once more: for "Docs" with "Docs1.kbt" present,
    // copy becomes "Docs11".
    while (IsFile(environment_.TasksFolder + copy + "1.kbt"))
        copy += "1";
    copy += "1";
    task.FGeneral.Name = copy;
    task.FGeneral.ArchiveFolderName = copy;
    // The entry's task is renamed and saved in place; the copy is read back below from TasksFolder
    // + copy + ".kbt".
    task.Save(false);
    // The original keeps its own archive name: its backups must not move.
    task.FGeneral.Name = name;
    task.FGeneral.ArchiveFolderName = archiveName;
    TBackup* duplicate = AddAndShow(environment_.TasksFolder + copy + ".kbt");
    SaveProject();
    return duplicate;
}

bool TBackups::Delete(TBackup* entry) {
    auto it = std::find_if(FItems.begin(), FItems.end(),
                           [&](const auto& item) { return item.get() == entry; });
    if (it == FItems.end())
        return false;
    // Each related file is removed by name; unlink results are ignored, so absent files do not
    // matter.
    for (const char* extension : {".kbt", ".bdl", ".log", ".runs", ".kbt.lock"})
        ::unlink((environment_.TasksFolder + entry->Name() + extension).c_str());
    // The host drops the entry before it is destroyed by erase.
    host_.RemoveEntry(*entry);
    host_.ContentsCleared();
    FItems.erase(it);
    SaveProject();
    return true;
}

// The settings whose change makes the history start over.
struct HistoryKey {
    // Compared as a whole by the defaulted operator==; a change of any field here, or of dtype,
    // clears the stored history.
    std::string collision, password, folder, archiveName;
    int64_t dtype;
    explicit HistoryKey(const KBT& task)
        : collision(task.FGeneral.SetCollision), password(task.FDestination.Archive.FPassword),
          folder(task.FDestination.Folder.FullName()), archiveName(task.FGeneral.ArchiveFolderName),
          dtype(task.FDestination.dtype) {}
    bool operator==(const HistoryKey&) const = default;
};

bool TBackups::EditProperties(TBackup& entry) {
    const HistoryKey before(entry.Task());
    // After a save that failed, the name is the edited one: the file keeps
    // the one before.
    const auto unsaved = unsavedNames_.find(&entry);
    // After a failed save the file still has the name from before that edit, so that name is the
    // one to rename from.
    const std::string oldName =
        unsaved != unsavedNames_.end() ? unsaved->second : entry.Task().FGeneral.Name;
    unsavedNames_.erase(&entry);
    const TaskEditRequest request{TaskEditRequest::Mode::Edit, entry.Task().FGeneral.Type == 1,
                                  false};
    // The editor changes the entry's task in place; a cancel is undone by the Reload below.
    const bool ok = host_.EditTask(entry, request);
    if (ok) {
        KBT& task = entry.Task();
        task.FDestination.dtype = task.FDestination.DeriveDtype();
        ValidateTask(task);
        host_.ScheduleSaved(entry, true);
        // The destination's stacks and file and folder lists no longer fit the new settings and
        // are cleared.
        if (!(HistoryKey(task) == before)) {
            task.FDestination.Stacks.clear();
            task.FDestination.DestinationFiles.clear();
            task.FDestination.DestinationFolders.clear();
            // The log entry and reset are written only when backups were counted.
            if (task.FGeneral.bCount > 0) {
                task.Log().AddEntry(1, kLogInfo, Msg("_ItemPropertiesChanged"));
                task.FGeneral.bCount = 0;
            }
        }
        KeepResidentForStartupRuns(task);
        if (!task.Save(false)) {
            // errno is read at once, before later calls can change it.
            const int error = errno;
            // Remembered so the next edit renames the files from the name still on disk.
            unsavedNames_[&entry] = oldName;
            throw TaskNotSaved(NotSavedText(task, error) +
                               " The changes are kept in the editor: free some space and save "
                               "again, or close it to drop them.");
        }
        // The files are renamed after the save, from oldName to the edited name.
        MoveRenamedTaskFiles(task, environment_.TasksFolder, oldName);
        entry.SetName(task.FGeneral.Name);
        SaveProject();
    }
    // A cancelled edit is discarded; the task is what its file says.
    host_.ContentsCleared();
    // Reached after OK and after cancel; a failed save throws above and skips it, keeping the
    // edits in memory.
    entry.Reload();
    if (ok) {
        host_.StartupTasksChanged();
        host_.FolderMonitorsChanged();
    }
    return ok;
}

} // namespace kelvo
