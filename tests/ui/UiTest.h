#pragma once

// What every window test stands on: a hermetic environment, the program's
// application object, and tasks made from the installed template.

#include "engine/Backups.h"
#include "program/ApplicationErrors.h"
#include "program/DesktopProgram.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvo::test {

// A task file's settings beside the template's.
struct UiTask {
    std::string name = "Docs";
    std::vector<std::string> folders;
    std::string destination;
    int type = 0;             // 0 backup, 1 synchronization
    std::string security;     // "", "Zip", "AES"
    int rb = 1;               // destination kind
    std::string startProgram; // run before the work, waited for
    bool scheduled = false;
    bool atStartup = false; // runs when the user logs on
};

// A program for startProgram that waits until the file exists (or the run
// is stopped), so that a test holds a run busy for as long as it likes.
std::string WaitingProgram(const std::string& releaseFile);

// Writes the task file into the tasks folder of the program and registers it.
TBackup* AddTask(ui::DesktopProgram& program, const UiTask& task);
// The task file alone, in a folder of its own, for another registry to take in.
std::string TaskFileFor(const UiTask& task);

// A folder with a few files of the given sizes (names a.bin, b.bin, ...).
std::string MakeSourceFolder(const std::vector<size_t>& sizes);

// A started program over a fresh data folder (or the one given), its
// windows hidden; none when it ended at start.
std::unique_ptr<ui::DesktopProgram>
StartProgram(const std::vector<std::string>& arguments = {"/STARTUP"},
             const std::string& home = {});

// A data folder whose options ask no news service (tests talk only to
// servers of their own): set unless its options say otherwise already.
void NoNewsRequests(const std::string& home);

// The command line in the program's data folder: its output (a failure is
// told as a warning).
std::string Cli(std::vector<std::string> arguments);

// Waits, turning the event loop, until the condition holds; false on time-out.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000);

// The X server the desktop tests share (a ctest fixture writes its name):
// points DISPLAY at it and answers true; false leaves the window tests off
// screen.
bool UseTestDisplay();

} // namespace kelvo::test

// The main of a window test: the environment first, then the application.
#define KELVO_UI_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv) {                                                              \
        kelvo::test::PrepareTestEnvironment();                                                     \
        kelvo::test::NoNewsRequests(std::getenv("KELVOBACKUP_HOME"));                              \
        kelvo::test::UseTestDisplay();                                                             \
        kelvo::ui::ProgramApplication application(argc, argv);                                     \
        TestClass test;                                                                            \
        const int result = QTest::qExec(&test, argc, argv);                                        \
        kelvo::test::RemoveTestEnvironment();                                                      \
        return result;                                                                             \
    }
