#pragma once

#include <string>
#include <vector>

namespace kelvo::cli {

// Exit codes of the command line.
constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 64;

// Settles the installation folder (--home, else the usual resolution) and the
// other start-up settings before a command touches any file.
void EstablishProgram(const std::string& home);
// A path given relative to the folder the command started in, made whole.
std::string AbsolutePath(const std::string& path);

constexpr int kExitWarnings = 1;
constexpr int kExitErrors = 2;
constexpr int kExitStopped = 3;

int RunMessages();
int RunOptions(const std::vector<std::string>& assignments);
int RunList();
int RunShow(const std::string& name, bool showPasswords);
int RunImport(const std::string& file);
// Backs the tasks up, started together; the worst outcome is the exit code.
// verify: each backup that ended well is verified at once (see verify).
int RunTasks(const std::vector<std::string>& names, const std::string& passwordFile,
             bool verify = false);
// The scheduler without a window, until Ctrl+C or the service stops;
// startup: the tasks planned for the start of the session run first.
int RunSchedule(bool startup, const std::string& passwordFile);
// Synchronizes a synchronization task's two folders.
int RunSync(const std::string& name, const std::string& passwordFile);
// What `restore` was asked: the task, the folder to restore to (empty: the
// original places), whether the original path is kept below it, and what
// to do with files that exist ("ask", "all" or "none").
struct RestoreRequest {
    std::string task, to;
    std::string from; // a task file found beside a backup, instead of a task
    bool noOriginalPath = false;
    std::string overwrite = "ask";
    std::string passwordFile;
    std::vector<std::string> paths, absolutePaths; // only these, as given and made whole
    std::string set; // an older stacked set's name instead of the newest
};
int RunRestore(const RestoreRequest& request);
// What `contents` was asked: a task's items, or those below one of them
// (a local path, or names from the top such as "Registry Keys/HKEY_CURRENT_USER").
struct ContentsRequest {
    std::string task;
    std::string path, absolutePath; // as given, and made whole
    bool json = false;
    std::string set; // an older stacked set's name instead of the newest
};
int RunContents(const ContentsRequest& request);
// What `new` and `set` were asked: the task (for new, the new name), the
// settings by the names `show` prints, sources, masks, the destination.
struct TaskChange {
    std::string task;
    bool backup = false, sync = false;
    std::vector<std::string> assignments; // KEY=VALUE
    std::vector<std::string> sources, removeSources, excludes;
    std::string dest;
    std::string json;              // new: a file `show` wrote
    std::string passwordFile;      // the archive password
    std::string ftpPasswordFile;   // the FTP server's, stored with the task
    std::string sharePasswordFile; // the LAN share's login, stored with the task
};
int RunNew(const TaskChange& change);
int RunSet(const TaskChange& change);
// Unregisters the task; its backups stay. Asks on a terminal unless yes.
int RunRemove(const std::string& name, bool yes);
// Decrypts an encrypted archive into a ZIP in the output folder.
int RunDecrypt(const std::string& input, const std::string& outputFolder,
               const std::string& passwordFile);
// The registry store in the .reg text of backups: a key (with its sub-keys)
// to a file or standard output, and a file back into the store.
int RunRegistryExport(const std::string& key, const std::string& file);
int RunRegistryImport(const std::string& file);

} // namespace kelvo::cli
