/*
 * Lists the help topic strings, turns a topic of the form "::/Folder\Page.htm" into a page path
 * below the help folder, and finds that folder. FindHelpFolder uses HelpPageOf on the welcome
 * topic to decide whether a candidate folder really holds the help pages.
 */
#include "app/HelpTopics.h"

#include <filesystem>

namespace kelvo {

std::vector<std::string> HelpTopics() {
    using namespace help;
    return {kWelcome,
            kSupport,
            kQuickTour,
            kMyTasks,
            kTaskLog,
            kNotifications,
            kPasswords,
            kTray,
            kNewBackupTask,
            kBackupSource,
            kLocalFolder,
            kLanFolder,
            kRemovableDisk,
            kCdDvd,
            kFtpLocation,
            kBackupOptions,
            kScheduleTasks,
            kSetupEvents,
            kSynchronizeTasks,
            kRestoreFromBackup,
            kDecryptArchive,
            kGeneralSettings,
            kEmailSettings,
            kFtpConnections,
            kMasks,
            kLogs};
}

std::string HelpPageOf(const std::string& topic) {
    const std::string prefix = "::/";
    // A topic that does not start with "::/", has nothing after it, or holds ".." falls back to
    // the welcome page. The recursion ends because kWelcome passes all three tests.
    if (topic.rfind(prefix, 0) != 0 || topic.size() <= prefix.size() ||
        topic.find("..") != std::string::npos)
        return HelpPageOf(help::kWelcome);
    std::string page = topic.substr(prefix.size());
    // Trace: "::/Using\My_Tasks.htm" becomes "Using\My_Tasks.htm", then "Using/My_Tasks.htm" here,
    // then "Using/My_Tasks.html" below.
    for (char& c : page)
        if (c == '\\')
            c = '/';
    // The size must exceed 4, so a page that is only ".htm" is not extended.
    if (page.size() > 4 && page.compare(page.size() - 4, 4, ".htm") == 0)
        page += 'l';
    return page;
}

std::string FindHelpFolder(const std::string& installPath, const std::string& programFiles,
                           const std::string& lastResort) {
    namespace fs = std::filesystem;
    const std::string candidates[] = {installPath + "help", programFiles + "help", lastResort};
    // The error_code overloads make an unreadable or missing candidate count as absent instead of
    // throwing. The first two candidates expect their argument to end in "/".
    std::error_code error;
    for (const std::string& folder : candidates)
        if (!folder.empty() &&
            fs::is_regular_file(folder + "/" + HelpPageOf(help::kWelcome), error))
            return fs::weakly_canonical(folder, error).string();
    return {};
}

} // namespace kelvo
