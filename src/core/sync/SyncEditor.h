#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
struct TmGeneral;

// What the synchronization task editor checks and writes into its task;
// the window only shows it.
namespace SyncEditor {

enum Page : int { kGeneral, kFolders, kOptions, kEvents, kScheduler };

// A failed check: the message and the field that gets the focus
// ("name", "host", "lanFolder", "localFolder", "days").
struct Problem {
    std::string Message, Field;
    int Page = kGeneral;
};

// What the page tests read from the window.
struct Fields {
    std::string Name;
    int Kind = 1; // the second folder's kind: 1 local, 2 LAN, 3 FTP
    std::string Host, LanFolder, LocalFolder;
};

// The page's tests in their order; none when it passes (pages 2 to 4 have none).
std::optional<Problem> ValidatePage(int page, const Fields& fields);
// The name against every other task's, letter case counting; the task being
// edited (its old name) is skipped.
std::optional<Problem> CheckDuplicateName(const std::string& name,
                                          const std::vector<std::string>& taskNames,
                                          const std::optional<std::string>& editedName);

// The direction list: "first", "second", "mirror" in the list's order.
const std::vector<std::string>& SyncTypeValues();
// The collision list: "skip", "version".
const std::vector<std::string>& SyncCollisionValues();
// Loading: a direction or collision rule the lists do not have becomes the
// lists' default ("first", "version"), which the task then holds.
void SettleChoices(TmGeneral& general);
// Whether the collision rule is shown: only for mirroring.
bool ShowsCollision(const std::string& syncType);

// The second folder's kind chosen; the stored kind changes only when it
// differs. Answers the text of the chosen kind's folder field when it takes
// a new one (the default backup folder, "My Network Places"), else none.
std::optional<std::string> ChooseKind(KBT& task, int kind, const std::string& backupFolder);
// A folder field typed in: an existing folder becomes the destination, one
// trailing separator removed; anything else leaves the task as it was.
bool StoreFolderField(KBT& task, const std::string& text);
// The LAN share's "Folder is password protected" box.
void SetLanProtected(KBT& task, bool checked);
// Leaving the LAN user name field: a user makes the share one with credentials.
void SetLanUser(KBT& task, const std::string& user);

// The first folder's browse: the chosen folder becomes the task's only
// source folder, with no masks of its own (the task's apply); false when it
// is no folder, and the task stays as it was.
bool SetFirstFolder(KBT& task, const std::string& path);
// The task's first folder; empty when it has none.
std::string FirstFolder(const KBT& task);

// The notification show lists: "Show Nothing", "Show Tray Window", "Show
// Popup Window", stored as "", "Tray", "Popup"; another value shows the
// first.
const std::vector<std::string>& ShowEntries();
int ShowEntryOf(const std::string& value);
std::string ShowValueOf(int entry);

// The priority list: "Low", "Normal", "High"; another value shows "Normal".
const std::vector<std::string>& Priorities();
int PriorityEntryOf(const std::string& value);

} // namespace SyncEditor

} // namespace kelvo
