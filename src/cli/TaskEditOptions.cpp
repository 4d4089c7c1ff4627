/*
 * Declares the `new` and `set` subcommands with CLI11 and binds every option straight into the
 * caller's TaskChange, so the command functions read only that struct after parsing. Both commands
 * share the positional settings, --exclude, --dest and the three password-file options through
 * AddShared, whose footer lists the known keys. `new` also takes the task kind flags, --source and
 * --json. `set` takes --add-source and --remove-source.
 */
#include "TaskEditOptions.h"

#include "task/TaskSettings.h"

namespace kelvo::cli {

namespace {

// Printed under both commands' help; the passwords are named here only by the options and the
// variable that supply them.
const char* const kSettingsHelp =
    "KEY=VALUE settings use the names `show` prints: GENERAL ones such as SetCollision "
    "(replace, stack), SetCollision.purge, ItemCollision (version, full), Complementary, "
    "Priority, Email, SDays, SDays_days; SOURCE ones such as ExclusionMask; DESTINATION ones "
    "such as path, root.rb (0 removable disk, 1 folder, 2 LAN share, 3 FTP server, 4 disc), "
    "archive, archive.security (Zip, AES), archive.quality (0-9), archive.split (bytes), "
    "archive.selfextracting; the FTP server's as ftp.Host, ftp.Port, ftp.UserName, ftp.InitDir; "
    "a LAN share's user as username. "
    "Passwords are never arguments: the archive password comes from --password-file, "
    "KELVOBACKUP_PASSWORD or the terminal, the FTP server's from --ftp-password-file, the LAN "
    "share's from --share-password-file.";

void AddShared(CLI::App& command, TaskChange& change) {
    // The positional collects every remaining word, so several KEY=VALUE settings may follow the
    // task name.
    command.add_option("settings", change.assignments, "KEY=VALUE ...");
    // With no extra arguments each --exclude takes exactly one mask and the words after it go back
    // to the settings; the option is repeated for more masks.
    command.add_option("--exclude", change.excludes, "A file mask the task leaves out (*.tmp)")
        ->allow_extra_args(false);
    // Finish turns this value into the path setting.
    command.add_option("--dest", change.dest, "The destination folder (the second one of a sync)");
    command.add_option("--password-file", change.passwordFile,
                       "A file whose first line is the archive password");
    command.add_option("--ftp-password-file", change.ftpPasswordFile,
                       "A file whose first line is the FTP server's password");
    command.add_option("--share-password-file", change.sharePasswordFile,
                       "A file whose first line is the password of the LAN share's user "
                       "(username=...)");
    command.footer(kSettingsHelp);
}

} // namespace

CLI::App* AddNewCommand(CLI::App& app, TaskChange& change) {
    CLI::App* command =
        app.add_subcommand("new", "Make a task, as the task editor makes a new one");
    command->add_option("task", change.task, "The new task's name")->required();
    // The flag is kept so that --sync can exclude it: giving both is a parse error, and giving
    // neither makes a backup unless --json says otherwise.
    auto* backup = command->add_flag("--backup", change.backup, "A backup task (the default)");
    command->add_flag("--sync", change.sync, "A synchronization of --source with --dest")
        ->excludes(backup);
    command->add_option("--source", change.sources, "A folder or file to take (repeatable)")
        ->allow_extra_args(false);
    // Only a file path is stored here; ApplyTaskJson reads the file later, inside the edit.
    command->add_option("--json", change.json,
                        "Start from the settings `show TASK` printed into this file");
    AddShared(*command, change);
    return command;
}

CLI::App* AddSetCommand(CLI::App& app, TaskChange& change) {
    CLI::App* command =
        app.add_subcommand("set", "Change a task's settings, sources or destination");
    command->add_option("task", change.task, "Task name")->required();
    // Fills the same field as new's --source, so RunSet hands it to the same AddSources check.
    command->add_option("--add-source", change.sources, "A folder or file to take (repeatable)")
        ->allow_extra_args(false);
    command
        ->add_option("--remove-source", change.removeSources, "A source to take out (repeatable)")
        ->allow_extra_args(false);
    AddShared(*command, change);
    return command;
}

} // namespace kelvo::cli
