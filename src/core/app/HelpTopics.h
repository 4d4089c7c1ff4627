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
// The task editors' pages.
inline constexpr const char* kNewBackupTask = "::/Functions&Concepts\\Create_New_Backup_Task.htm";
inline constexpr const char* kBackupSource = "::/Functions&Concepts\\Backup_Source.htm";
inline constexpr const char* kLocalFolder = "::/Functions&Concepts\\Local_Folder.htm";
inline constexpr const char* kLanFolder =
    "::/Functions&Concepts\\Local_Area_Network_(LAN_Folder).htm";
inline constexpr const char* kRemovableDisk = "::/Functions&Concepts\\Removable_Disk_Device.htm";
inline constexpr const char* kCdDvd = "::/Functions&Concepts\\CD_DVD.htm";
inline constexpr const char* kFtpLocation = "::/Functions&Concepts\\Remote_Location_Using_FTP.htm";
inline constexpr const char* kBackupOptions = "::/Functions&Concepts\\Backup_Options.htm";
inline constexpr const char* kScheduleTasks = "::/Functions&Concepts\\Schedule_Tasks.htm";
inline constexpr const char* kSetupEvents = "::/Functions&Concepts\\Setup_Events.htm";
inline constexpr const char* kSynchronizeTasks = "::/Functions&Concepts\\Synchronize_Tasks.htm";
// Restoring, and the decryption tool.
inline constexpr const char* kRestoreFromBackup = "::/Functions&Concepts\\Restore_from_Backup.htm";
inline constexpr const char* kDecryptArchive = "::/Functions&Concepts\\Decrypt_Archive.htm";
// The options' pages and the masks.
inline constexpr const char* kGeneralSettings = "::/General_Information\\General_Settings.htm";
inline constexpr const char* kEmailSettings = "::/General_Information\\Email_Settings.htm";
inline constexpr const char* kFtpConnections = "::/General_Information\\FTP_Connections.htm";
inline constexpr const char* kMasks = "::/General_Information\\Masks.htm";
inline constexpr const char* kLogs = "::/General_Information\\Logs.htm";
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
