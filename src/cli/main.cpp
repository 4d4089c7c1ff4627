// kelvobackup-cli: the engine without a window, for scripts and headless machines.
#include "Commands.h"
#include "Examples.h"
#include "TaskEditOptions.h"
#include "VerifyCommand.h"
#include "WatchCommands.h"
#include "platform/Environment.h"

#include <CLI/CLI.hpp>
#include <iostream>

// Parses the command line with CLI11, binding each subcommand's options to locals or request
// structs, then returns the exit code of the first Run function whose subcommand was given.
int main(int argc, char** argv) {
    using namespace kelvo::cli;
    // Before any thread: no program a run starts may see the password.
    kelvo::TakePasswordFromEnvironment();
    CLI::App app{"Kelvo Backup without a window", "kelvobackup-cli"};
    // Exactly one top-level subcommand; giving none raises the RequiredError handled below.
    app.require_subcommand(1);
    app.set_version_flag("--version", "kelvobackup-cli " KELVO_VERSION);
    std::string home;
    // A global option: it is made absolute and handed to EstablishProgram before any command that
    // works in the data folder.
    app.add_option("--home", home, "Installation folder (data location) to work on");

    CLI::App* messages = app.add_subcommand("messages", "The default message table as JSON lines");

    CLI::App* options = app.add_subcommand("options", "The options store as JSON");
    // Filled only by "options set"; plain "options" passes RunOptions an empty vector.
    std::vector<std::string> assignments;
    CLI::App* set = options->add_subcommand("set", "Change options and save them");
    set->add_option("assignment", assignments, "KEY=VALUE")->required();

    // No pointer is kept, so this command is found by name with got_subcommand at dispatch.
    app.add_subcommand("list", "The tasks with their last run, next run and status");

    CLI::App* show = app.add_subcommand("show", "A task's settings as JSON");
    std::string taskName;
    bool showPasswords = false;
    show->add_option("task", taskName, "Task name")->required();
    show->add_flag("--show-passwords", showPasswords, "Print passwords in clear");

    bool showJson = false;
    show->add_flag("--json", showJson, "As JSON (the only form; for new --json)");

    // new and set bind their options into this one TaskChange; only one subcommand is parsed, so
    // they never mix.
    TaskChange change;
    std::string removeName;
    bool removeYes = false;
    CLI::App* make = AddNewCommand(app, change);
    CLI::App* change_ = AddSetCommand(app, change);
    CLI::App* remove =
        app.add_subcommand("remove", "Unregister a task; its backups stay where they are");
    remove->add_option("task", removeName, "Task name")->required();
    remove->add_flag("--yes", removeYes, "Do not ask");

    CLI::App* import = app.add_subcommand("import", "Copy a task file in and list the task");
    std::string taskFile;
    import->add_option("file", taskFile, "The .kbt file")->required();

    CLI::App* run =
        app.add_subcommand("run", "Back the tasks up: progress on stderr, report on stdout");
    std::vector<std::string> runNames;
    // The same variable is bound by run, sync, schedule and decrypt; the one subcommand given is
    // the only one that fills it.
    std::string passwordFile;
    run->add_option("task", runNames, "Task names; several are run one after the other")
        ->required();
    run->add_option("--password-file", passwordFile, "A file whose first line is the password");
    bool runVerify = false;
    run->add_flag("--verify", runVerify,
                  "Verify each backup right after its successful run (see verify)");
    VerifyRequest verifyRequest;
    CLI::App* verify = AddVerifyCommand(app, verifyRequest);

    CLI::App* restore = app.add_subcommand(
        "restore", "Put a task's backup back: progress on stderr, report on stdout");
    RestoreRequest restoreRequest;
    // Not required here, unlike the other task names, because --from can stand in for it; the
    // either-or rule is enforced after parsing.
    restore->add_option("task", restoreRequest.task, "Task name");
    restore->add_option("--from", restoreRequest.from,
                        "A task file beside a backup (another machine's, a disk's): taken in "
                        "and restored");
    restore->add_option("--to", restoreRequest.to, "Restore below this folder instead");
    restore->add_flag("--no-original-path", restoreRequest.noOriginalPath,
                      "With --to: only the part below each source folder");
    restore
        ->add_option("--overwrite", restoreRequest.overwrite, "Files that exist: ask, all or none")
        ->check(CLI::IsMember({"ask", "all", "none"}));
    restore->add_option("--password-file", restoreRequest.passwordFile,
                        "A file whose first line is the password");
    restore->add_option("path", restoreRequest.paths,
                        "Only these files and folders, by their original paths");
    restore->add_option("--set", restoreRequest.set,
                        "An older set (see sets) instead of the newest");

    CLI::App* contents = app.add_subcommand(
        "contents", "A task's items beside what its last backup holds (state, size, time)");
    ContentsRequest contentsRequest;
    contents->add_option("task", contentsRequest.task, "Task name")->required();
    contents->add_option("path", contentsRequest.path,
                         "A folder or file the task takes, or names from the top such as "
                         "\"Registry Keys/HKEY_CURRENT_USER\": what it holds");
    contents->add_flag("--json", contentsRequest.json, "As JSON");
    contents->add_option("--set", contentsRequest.set,
                         "An older set (see sets) instead of the newest");

    CLI::App* sync = app.add_subcommand(
        "sync", "Synchronize a task's two folders: progress on stderr, report on stdout");
    std::string syncName;
    sync->add_option("task", syncName, "Task name")->required();
    sync->add_option("--password-file", passwordFile, "A file whose first line is the password");

    CLI::App* schedule = app.add_subcommand(
        "schedule", "The scheduler without a window: runs the tasks when they are due");
    std::string startupArgument;
    // Only the literal "/startup" is accepted; RunSchedule learns only whether it was given.
    schedule->add_option("startup", startupArgument, "/startup: run the start-up tasks first")
        ->check(CLI::IsMember({"/startup"}));
    schedule->add_option("--password-file", passwordFile,
                         "A file whose first line is the password");

    CLI::App* decrypt = app.add_subcommand("decrypt", "An encrypted archive back into its ZIP");
    std::string decryptInput, decryptOutput;
    decrypt->add_option("file", decryptInput, "The .kbc file")->required();
    decrypt->add_option("--out", decryptOutput, "The folder for the ZIP")->required();
    decrypt->add_option("--password-file", passwordFile, "A file whose first line is the password");

    CLI::App* registry = app.add_subcommand("registry", "The registry store as .reg text");
    registry->require_subcommand(1);
    CLI::App* exportKey = registry->add_subcommand("export", "A key with its sub-keys as text");
    std::string registryKey, registryFile;
    exportKey->add_option("key", registryKey, "HKEY_CURRENT_USER\\Software\\...")->required();
    // Shared by export, where it is an optional output, and import, where it is the required
    // input.
    exportKey->add_option("file", registryFile, "The file to write (default: standard output)");
    CLI::App* importFile = registry->add_subcommand("import", "A .reg file into the store");
    importFile->add_option("file", registryFile, "The .reg file")->required();

    CheckRequest checkRequest;
    CLI::App* check = AddCheckCommand(app, checkRequest);
    std::string setsTask;
    CLI::App* sets = AddSetsCommand(app, setsTask);
    LogRequest logRequest;
    CLI::App* log = AddLogCommand(app, logRequest);

    AddExamples(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::RequiredError& error) {
        // A mistyped command reads as no command at all: name it.
        if (const std::vector<std::string> extra = app.remaining();
            app.get_subcommands().empty() && !extra.empty()) {
            // remaining() holds the words CLI11 could not place; the first is reported as the
            // mistyped command.
            std::cerr << "Unknown command \"" << extra.front()
                      << "\". Run with --help for the commands.\n";
            return kExitUsage;
        }
        return app.exit(error) == 0 ? kExitSuccess : kExitUsage;
    } catch (const CLI::ParseError& error) {
        // --help and --version also arrive here as ParseError with code 0, so they exit with
        // success.
        const int code = app.exit(error);
        return code == 0 ? kExitSuccess : kExitUsage;
    }

    // messages, decrypt and the registry commands are dispatched before paths are made absolute
    // and before EstablishProgram, so their file arguments are used as typed.
    if (*messages)
        return RunMessages();
    if (*decrypt)
        return RunDecrypt(decryptInput, decryptOutput, passwordFile);
    if (*exportKey)
        return RunRegistryExport(registryKey, registryFile);
    if (*importFile)
        return RunRegistryImport(registryFile);
    // The program works in its data folder: paths given relative to where
    // the command was started are made whole first.
    contentsRequest.absolutePath = AbsolutePath(contentsRequest.path);
    // absolutePaths gets one entry per path, in the same order, while paths keeps the text as
    // given.
    for (const std::string& path : restoreRequest.paths)
        restoreRequest.absolutePaths.push_back(AbsolutePath(path));
    // Rewritten in place, empty ones included; the restore checks below compare to and from with
    // empty after this, so they rely on an empty path staying empty.
    for (std::string* path :
         {&home, &taskFile, &passwordFile, &restoreRequest.passwordFile, &restoreRequest.to,
          &restoreRequest.from, &change.dest, &change.json, &change.passwordFile,
          &change.ftpPasswordFile, &change.sharePasswordFile, &verifyRequest.passwordFile})
        *path = AbsolutePath(*path);
    for (auto* paths : {&change.sources, &change.removeSources})
        for (std::string& path : *paths)
            path = AbsolutePath(path);
    // Must follow the rewriting of home and come before every Run call below, which all work in
    // the data folder.
    EstablishProgram(home);
    if (*options)
        return RunOptions(assignments);
    if (*show)
        return RunShow(taskName, showPasswords);
    if (*make)
        return RunNew(change);
    if (*change_)
        return RunSet(change);
    if (*remove)
        return RunRemove(removeName, removeYes);
    if (*import)
        return RunImport(taskFile);
    if (*run)
        return RunTasks(runNames, passwordFile, runVerify);
    if (*verify)
        return RunVerify(verifyRequest);
    if (*contents)
        return RunContents(contentsRequest);
    if (*sync)
        return RunSync(syncName, passwordFile);
    if (*schedule)
        return RunSchedule(!startupArgument.empty(), passwordFile);
    if (*restore) {
        // Equal emptiness means both were given or neither: for example, "restore Docs --from
        // a.kbt" and a bare "restore" are both refused.
        if (restoreRequest.task.empty() == restoreRequest.from.empty()) {
            std::cerr << "restore takes a task name or --from FILE.kbt\n";
            return kExitUsage;
        }
        // --no-original-path only changes how paths are placed below --to, so on its own it is a
        // usage error.
        if (restoreRequest.noOriginalPath && restoreRequest.to.empty()) {
            std::cerr << "--no-original-path goes with --to\n";
            return kExitUsage;
        }
        return RunRestore(restoreRequest);
    }
    if (app.got_subcommand("list"))
        return RunList();
    if (*check)
        return RunCheck(checkRequest);
    if (*sets)
        return RunSets(setsTask);
    if (*log)
        return RunLog(logRequest);
    // Reached only when no branch above took the parsed subcommand.
    return kExitUsage;
}
