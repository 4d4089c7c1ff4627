#include "engine/BackupSet.h"

#include "task/KBT.h"
#include "task/TaskCheck.h"

#include <algorithm>
#include <clocale>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace kelvo {

std::string MonthName(int month) {
    static const char* const english[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    if (month < 1 || month > 12)
        return {};
    std::string name = english[month - 1];
    // LC_TIME of the environment, without touching the process's own locale.
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (user != static_cast<locale_t>(0)) {
        if (const char* local = nl_langinfo_l(MON_1 + month - 1, user); local && *local)
            name = local;
        freelocale(user);
    }
    return name;
}

std::string NewStackName(SystemTime when, const std::vector<std::string>& stacks) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::string day = MonthName(local.tm_mon + 1) + " " + std::to_string(local.tm_mday) +
                            ", " + std::to_string(local.tm_year + 1900) + " (" +
                            std::to_string(local.tm_hour) + "." + std::to_string(local.tm_min);
    const std::string name = day + ")";
    // Any set of the same minute, not only the newest, owns the short name:
    // a third set in one minute must not take the first one's folder.
    if (std::find(stacks.begin(), stacks.end(), name) != stacks.end())
        return day + "." + std::to_string(local.tm_sec) + ")";
    return name;
}

std::string StoredPath(const std::string& setFolder, const std::string& source) {
    size_t start = 0;
    while (start < source.size() && source[start] == '/')
        ++start;
    std::string path = setFolder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (start < source.size())
        path += "/" + source.substr(start);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

RecordNames RecordOf(const KBT& task) {
    return {task.FGeneral.ArchiveFolderName, task.FGeneral.Name};
}

std::string SetFolderName(const std::string& archiveFolderName, const std::string& stack) {
    // Stack names come from task files: checked here, where they become paths.
    return StackedSetName(archiveFolderName, stack);
}

} // namespace kelvo
