#pragma once

#include <string>
#include <vector>

namespace kelvo {

// The help topics the windows open, as the help file names them.
namespace help {
inline constexpr const char* kWelcome = "::/Introduction\\Welcome_to_Kelvo_Backup.htm";
inline constexpr const char* kSupport = "::/General_Information\\Technical_Support.htm";
inline constexpr const char* kQuickTour = "::/Quick_Tour\\Quick_Tour.htm";
inline constexpr const char* kMyTasks = "::/Using\\My_Tasks.htm";
inline constexpr const char* kTaskLog = "::/Using\\Task_Log.htm";
inline constexpr const char* kNotifications = "::/Using\\Notifications.htm";
inline constexpr const char* kPasswords = "::/Using\\Passwords.htm";
inline constexpr const char* kTray = "::/Using\\Tray_Icon.htm";
} // namespace help

// Every topic above: each has its page.
std::vector<std::string> HelpTopics();

// The page of a topic below the help folder: "::/Using\My_Tasks.htm" is
// "Using/My_Tasks.html". A topic of another form gives the welcome page.
std::string HelpPageOf(const std::string& topic);

// The help folder: beside the data ("help/" of the installation folder), or
// the program's files ("help/" of ProgramFilesFolder), or the one given last
// (a source tree); empty when none exists.
std::string FindHelpFolder(const std::string& installPath, const std::string& programFiles,
                           const std::string& lastResort);

} // namespace kelvo
