/*
 * Builds the fixtures the window tests share. Task files come from text substitution into the
 * installed template. It also makes source folders, a shell script that holds a run busy, a
 * started DesktopProgram over its own data folder, and command-line calls. StartProgram leaves
 * KELVOBACKUP_HOME set for the whole process, so NoNewsRequests points it at the folder it edits
 * and then sets it back. AddTask and WaitFor turn the Qt event loop so windows catch up before a
 * test checks them.
 */
#include "UiTest.h"

#include "support/ChildProcess.h"

#include "app/StartupSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace kelvo::test {

namespace {

// Replaces only the first occurrence, so each call edits one spot. A template lacking that exact
// text throws instead of leaving the setting at its default.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("the template has no " + from);
    text.replace(at, from.size(), to);
}

} // namespace

std::string TaskFileFor(const UiTask& task) {
    std::string text = ReadFile(KELVO_TEMPLATE);
    Replace(text, "<Name>default</Name>", "<Name>" + task.name + "</Name>");
    // The archive folder is the task name plus Set: Docs gives DocsSet.
    Replace(text, "<ArchiveFolderName>default</ArchiveFolderName>",
            "<ArchiveFolderName>" + task.name + "Set</ArchiveFolderName>");
    Replace(text, "<SetCollision purge=\"3\">stack</SetCollision>",
            "<SetCollision purge=\"3\">replace</SetCollision>");
    // The empty ExclusionMask is written back with one folder element per path after it. With no
    // folders, the text stays as it was.
    std::string items = "<ExclusionMask></ExclusionMask>";
    for (const std::string& folder : task.folders)
        items += "<folder><path>" + folder + "</path></folder>";
    Replace(text, "<ExclusionMask></ExclusionMask>", items);
    Replace(text, "<Type bCount=\"0\" rCount=\"0\">0</Type>",
            "<Type bCount=\"0\" rCount=\"0\">" + std::to_string(task.type) + "</Type>");
    // AES gives 3, an empty security gives 0, and any other value, such as Zip, gives 1.
    const int dtype = task.security == "AES" ? 3 : task.security.empty() ? 0 : 1;
    Replace(text, "<root dtype=\"0\" rb=\"1\">",
            "<root dtype=\"" + std::to_string(dtype) + "\" rb=\"" + std::to_string(task.rb) +
                "\">");
    Replace(text, "<path></path>", "<path>" + task.destination + "</path>");
    // These four settings change the template only when set. Otherwise its defaults stay: no
    // archive, no logon start, not scheduled, no start program.
    if (!task.security.empty())
        Replace(text, "security=\"\" password=\"\" quality=\"6\">false</archive>",
                "security=\"" + task.security + "\" password=\"\" quality=\"6\">true</archive>");
    if (task.atStartup)
        Replace(text, "<SWindowsStartup>false</SWindowsStartup>",
                "<SWindowsStartup>true</SWindowsStartup>");
    if (task.scheduled)
        Replace(text, "<SNotScheduled>true</SNotScheduled>",
                "<SNotScheduled>false</SNotScheduled>");
    if (!task.startProgram.empty())
        Replace(text, "<StartRunPath wait=\"false\"></StartRunPath>",
                "<StartRunPath wait=\"true\">" + task.startProgram + "</StartRunPath>");
    const std::string file = MakeTempFolder("task") + "/" + task.name + ".kbt";
    WriteFile(file, text);
    return file;
}

TBackup* AddTask(ui::DesktopProgram& program, const UiTask& task) {
    // processEvents lets the windows react to the imported entry before the test looks at them.
    TBackup* entry = program.Registry().ImportTaskFile(TaskFileFor(task));
    QCoreApplication::processEvents();
    return entry;
}

std::string WaitingProgram(const std::string& releaseFile) {
    const std::string program = MakeTempFolder("program") + "/wait.sh";
    // A stopped run stops waiting for it, not the program: it lets go of the
    // test's output at once and ends by itself within a minute.
    WriteFile(program, "#!/bin/sh\nexec >/dev/null 2>&1 </dev/null\nn=0\nwhile [ ! -e '" +
                           releaseFile +
                           "' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n");
    // Owner execute lets the task start the script. The loop checks every 0.05 s for at most 1200
    // turns.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

std::string MakeSourceFolder(const std::vector<size_t>& sizes) {
    const std::string folder = MakeTempFolder("source");
    char name = 'a';
    for (size_t size : sizes) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>((i * 7919 + static_cast<size_t>(name)) >> 3);
        WriteFile(folder + "/" + std::string(1, name++) + ".bin", data);
    }
    return folder;
}

std::unique_ptr<ui::DesktopProgram> StartProgram(const std::vector<std::string>& arguments,
                                                 const std::string& home) {
    // KELVOBACKUP_HOME stays set to this folder after the call returns.
    const std::string data = home.empty() ? MakeTempFolder("install") : home;
    ::setenv("KELVOBACKUP_HOME", data.c_str(), 1);
    // The template the installed program ships, as its data folder's own.
    if (ReadFile(data + "/default.kbt").empty())
        WriteFile(data + "/default.kbt", ReadFile(KELVO_TEMPLATE));
    NoNewsRequests(data);
    auto program = std::make_unique<ui::DesktopProgram>(arguments);
    if (!program->Start())
        return nullptr;
    return program;
}

// Counts only names longer than the suffix. A file already mentioning NewsURL=, whatever its
// value, leaves the options alone.
void NoNewsRequests(const std::string& home) {
    for (const std::string& name : ListFolder(home))
        if (name.size() > 16 && name.compare(name.size() - 16, 16, "_KelvoBackup.ini") == 0 &&
            ReadFile(home + "/" + name).find("NewsURL=") != std::string::npos)
            return;
    const char* before = std::getenv("KELVOBACKUP_HOME");
    const std::string saved = before ? before : "";
    ::setenv("KELVOBACKUP_HOME", home.c_str(), 1);
    Cli({"options", "set", "NewsURL="});
    ::setenv("KELVOBACKUP_HOME", saved.c_str(), 1);
}

std::string Cli(std::vector<std::string> arguments) {
    // The tool path becomes the first argument, so the warning's arguments[1] is the caller's
    // first word.
    arguments.insert(arguments.begin(), KELVO_CLI);
    ChildProcess cli(arguments);
    std::string output;
    // Lines are gathered until Line gives an empty string. A nonzero exit is only warned about,
    // and the output is returned either way.
    for (std::string line = cli.Line(); !line.empty(); line = cli.Line())
        output += line;
    const int code = cli.Wait();
    if (code != 0)
        qWarning("%s: exit %d: %s", arguments[1].c_str(), code, output.c_str());
    return output;
}

bool UseTestDisplay() {
    // An unset variable or a whitespace-only file answers false and changes nothing. The file's
    // trailing newline is trimmed. The test main calls this before the application object exists.
    const char* file = std::getenv("KELVO_DISPLAY_FILE");
    std::string display = file ? ReadFile(file) : std::string();
    while (!display.empty() && std::isspace(static_cast<unsigned char>(display.back())))
        display.pop_back();
    if (display.empty())
        return false;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

// The condition is tried first, so one already true returns at once. Each turn handles events for
// up to 20 ms, then waits 10 ms.
bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

} // namespace kelvo::test
