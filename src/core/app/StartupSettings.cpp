/*
 * Settles at start the switches, language, logon user, data folder and fixed folders, in the order
 * Establish calls them. The data folder is the environment's, the registry's, the executable's
 * own, or the XDG data folder, tried in that order. PrepareFolders creates the folders, seeds
 * default.kbt and museless.txt without overwriting, and closes the folders to the user.
 * CurrentStartup is a default-built static that the host fills in.
 */
#include "app/StartupSettings.h"

#include "log/MessageTable.h"
#include "platform/Environment.h"
#include "platform/ProgramFiles.h"

#include <algorithm>
#include <cctype>

namespace kelvo {

namespace {

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

constexpr size_t kLogonNameBuffer = 100; // characters asked for, terminator included

} // namespace

CommandSwitches ScanSwitches(const std::vector<std::string>& arguments) {
    CommandSwitches switches;
    const std::string uninstall = Msg("PARAM_UNINSTALL");
    const std::string startup = Msg("PARAM_STARTUP");
    for (const std::string& argument : arguments) {
        // Uninstall and Startup compare the upper-cased argument anywhere in the list, while
        // LogonStart needs exactly "/startup" first. {"/Startup"} sets Startup but not LogonStart.
        const std::string upper = UpperCase(argument);
        switches.Uninstall = switches.Uninstall || upper == uninstall;
        switches.Startup = switches.Startup || upper == startup;
    }
    switches.LogonStart = !arguments.empty() && arguments.front() == "/startup";
    return switches;
}

std::string ResolveLogonUser() {
    auto name = LogonUserName();
    // A name of 100 characters or more is treated like a failure, so such users share "_" and the
    // per-user options file "__" plus the INI name.
    if (!name || name->size() >= kLogonNameBuffer)
        return "_";
    return *name;
}

std::string ResolveInstallPath(RegistryStore& registry) {
    return ResolveInstallPath(registry, ExecutableFolder());
}

std::string ResolveInstallPath(RegistryStore& registry, const std::string& executableFolder) {
    const std::string home = EnvironmentValue("KELVOBACKUP_HOME");
    // The environment folder wins even when it does not exist yet: it is created and closed, and
    // failures are ignored.
    if (!home.empty()) {
        CreateFolders(home);
        CloseFolder(home);
        return WithTrailingSlash(home);
    }
    for (RegRoot root : {RegRoot::CurrentUser, RegRoot::LocalMachine}) {
        auto path = registry.ReadText(root, kProductKey, "InstallPath");
        // A registry path is used only when the folder exists. The per-user value is tried before
        // the machine one.
        if (path && IsFolder(*path))
            return WithTrailingSlash(*path);
    }
    const std::string executable = WithTrailingSlash(executableFolder);
    // Both the template and write access are needed, so an installed program's read-only folder
    // falls through to the user's data folder.
    if (IsFile(executable + "default.kbt") && IsWritableFolder(executable))
        return executable;
    const std::string data = XdgDataHome() + "/KelvoBackup";
    CreateFolders(data);
    CloseFolder(data);
    return WithTrailingSlash(data);
}

std::string LanguageFolder(const std::string& installPath, int languageId) {
    const std::string own = installPath + "lang";
    if (IsFile(own + "/" + std::to_string(languageId) + ".lng"))
        return own;
    // The fallback is returned without checking that it holds the language's file.
    return ProgramFilesFolder() + "lang";
}

int ReadLanguageId(RegistryStore& registry) {
    // The key is created first, so even a missing value leaves the key in place. A missing value
    // gives the default language.
    if (!registry.KeyExists(RegRoot::CurrentUser, kProductKey))
        registry.CreateKey(RegRoot::CurrentUser, kProductKey);
    auto value = registry.ReadInteger(RegRoot::CurrentUser, kProductKey, "Language");
    return value ? static_cast<int>(*value) : MessageTable::kDefaultLanguage;
}

void PrepareFolders(StartupSettings& settings) {
    PrepareFolders(settings, ProgramFilesFolder());
}

void PrepareFolders(StartupSettings& settings, const std::string& programFiles) {
    settings.TasksFolder = settings.InstallPath + "Tasks/";
    settings.BackupFolder = settings.InstallPath + "Backup";
    const std::string target = settings.TasksFolder + "default.kbt";
    // default.kbt is copied only when Tasks/ exists or could be made and holds no template yet.
    if (CreateFolders(settings.TasksFolder) && !IsFile(target)) {
        // The data folder's own template, else the one shipped with the program.
        const std::string own = settings.InstallPath + "default.kbt";
        CopyFileIfMissing(IsFile(own) ? own : programFiles + "default.kbt", target);
    }
    // The shipped list of temporary files, once: the user's own list (even
    // an emptied one) is never replaced.
    CopyFileIfMissing(programFiles + "museless.txt", settings.InstallPath + "museless.txt");
    CreateFolders(settings.BackupFolder);
    // Tasks hold the stored passwords, logs name every file: the user's alone.
    CloseFolder(settings.TasksFolder);
    CloseFolder(settings.BackupFolder);
}

StartupSettings StartupSettings::Establish(const std::vector<std::string>& arguments,
                                           RegistryStore& registry) {
    StartupSettings settings;
    settings.Switches = ScanSwitches(arguments);
    settings.LanguageId = ReadLanguageId(registry);
    settings.LogonUser = ResolveLogonUser();
    settings.InstallPath = ResolveInstallPath(registry);
    // The folder is made current before any files are touched, so relative paths used later
    // resolve inside it.
    SetCurrentFolder(settings.InstallPath);
    PrepareFolders(settings);
    // The language is activated last, so ScanSwitches, called earlier, compares with whatever
    // texts were active at that moment.
    MessageTable::Instance().SetLanguage(settings.LanguageId,
                                         LanguageFolder(settings.InstallPath, settings.LanguageId));
    return settings;
}

StartupSettings& CurrentStartup() {
    // Until the host assigns it, this holds the defaults: LanguageId 1033, LogonUser "_" and empty
    // folders.
    static StartupSettings settings;
    return settings;
}

} // namespace kelvo
