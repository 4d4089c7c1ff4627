#pragma once

#include <set>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
class TOptions;

// What the task editors decide beyond single settings, for any front end
// that makes or changes a task: a new task's starting settings, the rules
// that tie history, compression and destination kind together, and the
// pages' checks in their order.
namespace TaskEditorRules {

// A new task's settings beyond its template: the name (the set's name
// follows it), the destination folder, and the form its destination kind
// starts with (plain incremental copies on folders and disks, ZIP on FTP
// servers and discs, split at 650 MB on discs).
void StartNewTask(KBT& task, bool synchronization, const std::string& name,
                  const std::string& folder);

// The rules between settings after a change; chosen holds the keys the
// user set. What the user did not choose follows the rules; a choice that
// breaks one is refused (std::invalid_argument naming the settings).
void ApplyFormRules(KBT& task, const std::set<std::string>& chosen, bool newTask);

// The pages whose settings have checks, numbered as the backup editor's.
enum CheckedPage : int {
    kGeneralPage = 0,
    kDestinationPage = 2,
    kOptionsPage = 3,
    kEventsPage = 5
};
// The checks of one page, in their order: raises std::invalid_argument with
// "KEY: message" at the first that fails. The archive password's two
// fields are the page's own (BackupForm::PasswordProblem).
void CheckPage(const KBT& task, int page, const TOptions* options);
// Every page's checks (general, destination, events, options), then the
// name against otherNames, the names of the other tasks, and the task file
// rules: raises as CheckPage does.
void Check(const KBT& task, const std::vector<std::string>& otherNames, const TOptions* options);
// Refuses a backup task whose set would be another task's: the same archive
// or folder name in the same destination, where one task's runs would
// replace or mix with the other's backups.
void CheckOwnSet(const KBT& task, const std::vector<const KBT*>& others);

} // namespace TaskEditorRules

} // namespace kelvo
