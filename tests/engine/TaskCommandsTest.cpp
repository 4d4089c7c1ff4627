/*
 * Table tests for CommandStatesOf, which turns a TaskSelection into the enabled state of each tool
 * bar and contents command. Backup, Sync, Running and Disabled each change a few fields of a
 * selection and can be nested, as in Running(Sync()). Flags prints thirteen states as '1' or '.'
 * in a fixed order, so one string checks a whole tool bar.
 */
#include "engine/TaskCommands.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

TaskSelection Backup(int64_t backups = 1) {
    TaskSelection s;
    s.Selected = s.Enabled = true;
    s.BackupCount = backups;
    return s;
}

TaskSelection Sync() {
    TaskSelection s = Backup();
    s.Synchronization = true;
    return s;
}

TaskSelection Running(TaskSelection s, bool stoppable = true) {
    s.Busy = true;
    s.Stoppable = stoppable;
    return s;
}

TaskSelection Disabled(TaskSelection s) {
    s.Enabled = false;
    return s;
}

// The states in a fixed order, so one table line shows a whole tool bar.
std::string Flags(const TaskCommandStates& c) {
    // The order here must match the column header in the Case struct below.
    const bool flags[] = {c.Duplicate,     c.Edit,    c.Delete,        c.Refresh,
                          c.StartBackup,   c.Execute, c.Stop,          c.Restore,
                          c.LocalFiles,    c.ViewLog, c.DecryptInMenu, c.BackupCommandsShown,
                          c.StartShowsStop};
    std::string text;
    for (bool flag : flags)
        text += flag ? '1' : '.';
    return text;
}

} // namespace

TEST(TaskCommandsTest, CommandsFollowTheSelectedTaskAndItsRun) {
    TaskSelection aes = Backup();
    aes.Aes = true;
    struct Case {
        const char* what;
        TaskSelection selection;
        // Duplicate Edit Delete Refresh Start Execute Stop Restore Local Log Decrypt BackupShown
        // StartIsStop
        const char* flags;
    };
    // Rows differ by one flag where one setting changes. A backup count of 0 turns off Restore
    // (the 8th character), Aes turns on Decrypt (the 11th), and a busy task that cannot be stopped
    // loses Stop (the 7th).
    const Case cases[] = {
        {"no task", TaskSelection{}, "........1..1."},
        {"backup task", Backup(), "11111..111.1."},
        {"backup task never run", Backup(0), "11111...11.1."},
        {"disabled backup task", Disabled(Backup()), "111.....11.1."},
        {"AES backup task", aes, "11111..11111."},
        {"synchronization task", Sync(), "1111.1...1..."},
        {"busy backup task", Running(Backup()), "1.....1.11.11"},
        {"backup in its size-only pass", Running(Backup(), false), "1.......11.11"},
        {"busy synchronization task", Running(Sync()), "1.....1..1..1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flags(CommandStatesOf(c.selection)), c.flags) << c.what;
}

TEST(TaskCommandsTest, ContentsCommandsNeedAFocusedEntryOfAnIdleTask) {
    struct Case {
        const char* what;
        TaskSelection selection;
        bool focused, underFiles;
        // Restore Execute Stop Remove
        const char* flags;
        bool branch = false;
    };
    // A registry key (a focused entry that is not under files) loses Remove, and a task never
    // backed up loses Restore. While the task runs, only Stop is left, and the files branch itself
    // keeps only Execute.
    const Case cases[] = {
        {"nothing focused", Backup(), false, false, "...."},
        {"a file of the backup", Backup(), true, true, "11.1"},
        {"a registry key", Backup(), true, false, "11.."},
        {"never backed up", Backup(0), true, true, ".1.1"},
        {"while the task runs", Running(Backup()), true, true, "..1."},
        {"the files branch itself", Backup(), true, true, ".1..", true},
    };
    for (const Case& c : cases) {
        // A copy, so the focus fields can be set without touching the const table row.
        TaskSelection s = c.selection;
        s.EntryFocused = c.focused;
        s.EntryUnderFiles = c.underFiles;
        s.EntryIsBranch = c.branch;
        const TaskCommandStates states = CommandStatesOf(s);
        std::string text;
        for (bool flag :
             {states.EntryRestore, states.EntryExecute, states.EntryStop, states.EntryRemove})
            text += flag ? '1' : '.';
        EXPECT_EQ(text, c.flags) << c.what;
    }
}
