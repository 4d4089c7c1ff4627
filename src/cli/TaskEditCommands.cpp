// new, set and remove: tasks made and changed by the names `show` prints.
#include "Commands.h"
#include "PasswordSource.h"
#include "TaskJsonReader.h"
#include "TaskRegistryLoader.h"

#include "editors/TaskEditorRules.h"
#include "platform/Environment.h"
#include "platform/RunLock.h"
#include "task/NextRunTime.h"
#include "task/SourceItems.h"
#include "task/TaskSettings.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace kelvo::cli {

namespace {

// Every key that starts with a capital S counts, SetCollision as much as SDays, and so does
// EnabledScheduler; any of them makes Finish work out the next run time again.
bool ScheduleKey(const std::string& key) {
    return key.starts_with("S") || key == "EnabledScheduler";
}

// Each assignment is split at its first '=', so "Email=a=b" sets Email to "a=b" and "Email=" sets
// it empty. A missing '=' or an empty key is refused. A key given twice is set twice and the later
// value stays. The answer is the set of keys given, which the form rules use to know what the user
// chose.
std::set<std::string> ApplyAssignments(KBT& task, const std::vector<std::string>& assignments) {
    std::set<std::string> chosen;
    for (const std::string& assignment : assignments) {
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0)
            throw std::invalid_argument("\"" + assignment + "\" is no KEY=VALUE.");
        const std::string key = assignment.substr(0, equals);
        TaskSettings::Set(task, key, assignment.substr(equals + 1));
        chosen.insert(key);
    }
    return chosen;
}

// Every path is checked before any is added, so one missing path leaves the sources as they were.
void AddSources(KBT& task, const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (!IsFile(path) && !IsDirectory(path))
            throw std::invalid_argument("--source " + path + ": there is no such file or folder.");
    AddSourceItems(task.FSource, paths);
}

void RemoveSources(KBT& task, const std::vector<std::string>& paths) {
    // The matching items are taken out first; only then does the first path that matched nothing
    // raise the error.
    const SourceChange change = RemoveSourceItems(task.FSource, paths);
    for (const std::string& path : change.Skipped)
        throw std::invalid_argument("--remove-source " + path + ": the task takes no such item.");
}

// Each mask is joined with ';' onto the existing list: "*.tmp" added to "*.bak" gives
// "*.bak;*.tmp", and added to an empty list gives just "*.tmp".
void AddExcludes(KBT& task, const std::vector<std::string>& masks) {
    for (const std::string& mask : masks) {
        std::string& list = task.FSource.ExclusionMask;
        list += (list.empty() ? "" : ";") + mask;
    }
}

// An encrypted archive needs its password: from the file, the environment
// or typed twice on the terminal; never from the arguments.
void AskArchivePassword(KBT& task, const std::string& passwordFile) {
    TAr& archive = task.FDestination.Archive;
    // Nothing is asked when the archive has no security set or already holds a password, such as
    // one read from --json.
    if (archive.FSecurity.empty() || !archive.FPassword.empty())
        return;
    std::optional<std::string> password;
    // The terminal is asked only when no file was given, TakePasswordFromEnvironment is false and
    // standard input is a terminal; in every other case PasswordSource supplies the password.
    if (passwordFile.empty() && !TakePasswordFromEnvironment() && ::isatty(STDIN_FILENO)) {
        password = AskTerminal("Archive password: ", false);
        // When the first prompt yields nothing, the retype is skipped and the check below refuses
        // the empty answer.
        if (password && AskTerminal("Retype the password: ", false) != password)
            throw std::invalid_argument("archive.password: Passwords aren't identical!");
    } else {
        password = PasswordSource(passwordFile).Ask("Archive password:");
    }
    // An empty password counts the same as none.
    if (!password || password->empty())
        throw std::invalid_argument(
            "archive.password: an encrypted archive needs a password: give it with "
            "--password-file, KELVOBACKUP_PASSWORD or on the terminal.");
    archive.FPassword = *password;
}

// The login of the destination's server or share, from a file, stored with
// the task; only for a destination of that kind.
void StoreLogin(KBT& task, const std::string& option, const std::string& file, int64_t kind,
                const std::string& key) {
    // Without a file the login already stored with the task is left alone.
    if (file.empty())
        return;
    // A password file for the wrong kind of destination is refused rather than stored unused.
    if (task.FDestination.rb != kind)
        throw std::invalid_argument(
            option + ": the destination is not " +
            (kind == kFtpServer ? "an FTP server (root.rb=3)." : "a LAN share (root.rb=2)."));
    const std::optional<std::string> password = PasswordSource(file).Ask("");
    if (!password)
        throw std::invalid_argument(option + " " + file + ": the file cannot be read.");
    // Stored as a secret under the given key, the same way a secret read from --json is stored.
    TaskSettings::SetSecret(task, key, *password);
}

// Settings given on the command line that the destination kind would drop
// without a word are refused.
void RefuseUnused(const KBT& task, const TaskChange& change) {
    std::set<std::string> given;
    // The key is the text before the first '='; ApplyAssignments has already refused anything
    // without one.
    for (const std::string& assignment : change.assignments)
        given.insert(assignment.substr(0, assignment.find('=')));
    // --dest is checked like path, because Finish turns it into the path setting.
    if (!change.dest.empty())
        given.insert("--dest");
    // The kind is read after the settings and rules are in, so root.rb=3 given in the same command
    // lets ftp.Host through.
    const int64_t kind = task.FDestination.rb;
    for (const std::string& key : given) {
        if (key.rfind("ftp.", 0) == 0 && kind != kFtpServer)
            throw std::invalid_argument(key +
                                        ": the destination is not an FTP server (root.rb=3).");
        if (key == "username" && kind != kLanFolder)
            throw std::invalid_argument(key + ": the destination is not a LAN share (root.rb=2).");
        if ((key == "path" || key == "--dest") && kind == kFtpServer)
            throw std::invalid_argument(
                key + ": an FTP server's folder is ftp.InitDir; it takes no path.");
    }
}

std::vector<const KBT*> OtherTasks(const TBackups& backups, const TBackup* except) {
    // The pointers point into the registry's own entries and stay valid only while backups holds
    // them; except leaves out the task being edited, and nullptr leaves out nothing.
    std::vector<const KBT*> tasks;
    for (const auto& entry : backups.Items())
        if (entry.get() != except)
            tasks.push_back(&entry->Task());
    return tasks;
}

std::vector<std::string> OtherNames(const TBackups& backups, const TBackup* except) {
    std::vector<std::string> names;
    for (const KBT* task : OtherTasks(backups, except))
        names.push_back(task->FGeneral.Name);
    return names;
}

// What new and set share once the settings are in: the rules, the checks
// and the password.
void Finish(KBT& task, const TaskChange& change, std::set<std::string> chosen,
            const LoadedRegistry& loaded, const TBackup* edited, bool newTask) {
    // --dest becomes the path setting and counts as chosen, just as if path=... had been given.
    if (!change.dest.empty()) {
        TaskSettings::Set(task, "path", change.dest);
        chosen.insert("path");
    }
    // The rules and Settle run before the checks, so the checks see derived values; every check
    // runs before any password is asked, so a refused change asks for nothing.
    TaskEditorRules::ApplyFormRules(task, chosen, newTask);
    TaskSettings::Settle(task);
    TaskEditorRules::Check(task, OtherNames(*loaded.backups, edited), &loaded.options);
    TaskEditorRules::CheckOwnSet(task, OtherTasks(*loaded.backups, edited));
    RefuseUnused(task, change);
    AskArchivePassword(task, change.passwordFile);
    StoreLogin(task, "--ftp-password-file", change.ftpPasswordFile, kFtpServer, "ftp.Pass");
    StoreLogin(task, "--share-password-file", change.sharePasswordFile, kLanFolder, "password");
    // The schedule is reworked for every new task and otherwise only when a schedule key was
    // given.
    if (newTask || std::any_of(chosen.begin(), chosen.end(), ScheduleKey)) {
        // As the editor's schedule save: a backup not scheduled is switched off.
        if (task.FGeneral.Type == 0 && !chosen.count("EnabledScheduler"))
            task.FGeneral.EnabledScheduler = !task.FGeneral.SNotScheduled;
        ComputeNextRunTime(task.FGeneral, true, DateTimeFromSystem(SystemClock().Now()));
    }
}

// Shared by new and set: prints the error's message and answers the usage exit code.
int Refused(const std::exception& error) {
    std::cerr << error.what() << '\n';
    return kExitUsage;
}

// Held while a task is changed or removed: a run of it in another process
// would save its older settings over the change, or run a task file that is
// going away. A killed run's mark stays for the next run.
std::unique_ptr<RunLock> HoldTask(const TBackup& entry) {
    // RunSet and RunRemove treat a throw here as the task being run right now and tell the user to
    // wait.
    auto lock = std::make_unique<RunLock>(entry.Task().FileName(), entry.Name());
    // The mark of a killed earlier run is passed on so that this lock does not wipe it out.
    if (lock->LastRunKilled())
        lock->PassOnKilledMark();
    return lock;
}

} // namespace

int RunNew(const TaskChange& change) {
    LoadedRegistry loaded;
    // The registry calls this with a fresh draft while it makes the task; the lambda captures
    // change and loaded by reference, and any throw aborts the making.
    loaded.host.Edit = [&](TBackup& draft, const TaskEditRequest& request) {
        KBT& task = draft.Task();
        // The defaults come first, then JSON, then the kind flags, then KEY=VALUE, so an
        // assignment wins over the same key read from --json.
        TaskEditorRules::StartNewTask(task, request.Synchronization, change.task,
                                      task.FDestination.Folder.FullName());
        std::set<std::string> chosen;
        if (!change.json.empty())
            chosen = ApplyTaskJson(task, change.json);
        // --backup or --sync overrides the Type read from JSON; with neither flag, JSON's Type
        // stays.
        if (change.backup || change.sync)
            task.FGeneral.Type = change.sync ? 1 : 0;
        // merge keeps the keys from both sources; a key in both stays once.
        chosen.merge(ApplyAssignments(task, change.assignments));
        AddSources(task, change.sources);
        AddExcludes(task, change.excludes);
        Finish(task, change, chosen, loaded, nullptr, true);
        return true;
    };
    try {
        // The kind must be known before the draft is made: --sync decides, or else JSON's Type
        // does when --backup was not given.
        const bool sync = change.sync || (!change.backup && !change.json.empty() &&
                                          TaskJsonIsSynchronization(change.json));
        const TBackup* entry =
            sync ? loaded.backups->NewSyncTask() : loaded.backups->NewBackupTask();
        // Type is read after the edit, so the message names the kind that was actually made.
        std::cout << "Made " << (entry->Task().FGeneral.Type == 1 ? "synchronization" : "backup")
                  << " task \"" << entry->Name() << "\" (" << entry->Task().FileName() << ").\n";
        return kExitSuccess;
    } catch (const std::exception& error) {
        return Refused(error);
    }
}

int RunSet(const TaskChange& change) {
    LoadedRegistry loaded;
    TBackup* entry = loaded.backups->Find(change.task);
    if (!entry) {
        std::cerr << "No task is named \"" << change.task << "\".\n";
        return kExitUsage;
    }
    // The lock is held until RunSet returns, so it covers both the edit and its save.
    std::unique_ptr<RunLock> held;
    try {
        held = HoldTask(*entry);
    } catch (const std::exception& error) {
        std::cerr << error.what() << ": change it when it has ended.\n";
        return kExitUsage;
    }
    loaded.host.Edit = [&](TBackup& edited, const TaskEditRequest&) {
        KBT& task = edited.Task();
        // Assignments go in before the source changes, the same order as for a new task.
        std::set<std::string> chosen = ApplyAssignments(task, change.assignments);
        // What goes first: a file added from a folder that goes stays.
        RemoveSources(task, change.removeSources);
        AddSources(task, change.sources);
        AddExcludes(task, change.excludes);
        Finish(task, change, chosen, loaded, &edited, false);
        return true;
    };
    try {
        // EditProperties calls host.Edit with this entry; an error from any step of the edit
        // arrives at the catch below.
        loaded.backups->EditProperties(*entry);
        std::cout << "Changed task \"" << entry->Name() << "\".\n";
        return kExitSuccess;
    } catch (const std::exception& error) {
        return Refused(error);
    }
}

int RunRemove(const std::string& name, bool yes) {
    LoadedRegistry loaded;
    TBackup* entry = loaded.backups->Find(name);
    if (!entry) {
        std::cerr << "No task is named \"" << name << "\".\n";
        return kExitUsage;
    }
    // Without --yes the user is asked on the terminal.
    if (!yes) {
        const std::optional<std::string> answer = AskTerminal(
            "Remove the task \"" + name + "\"? Its backups stay where they are. [y/N] ", true);
        // No answer means there is no terminal to ask, which is a usage error, not a no.
        if (!answer) {
            std::cerr << "No terminal to ask: give --yes to remove \"" << name << "\".\n";
            return kExitUsage;
        }
        // Only y, Y or yes remove the task; any other answer, including an empty one, keeps it and
        // still exits with success.
        if (*answer != "y" && *answer != "Y" && *answer != "yes")
            return kExitSuccess;
    }
    try {
        // The lock is held across Delete and released when the try block ends, before the message
        // is printed.
        const std::unique_ptr<RunLock> held = HoldTask(*entry);
        loaded.backups->Delete(entry);
    } catch (const std::exception& error) {
        std::cerr << error.what() << ": remove it when it has ended.\n";
        return kExitUsage;
    }
    std::cout << "Removed task \"" << name << "\"; its backups are kept.\n";
    return kExitSuccess;
}

} // namespace kelvo::cli
