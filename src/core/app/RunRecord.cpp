/*
 * Keeps a task's run history in "<name>.runs", section Runs. Begin stamps Began, and Note writes
 * the end time, the result and, on success, LastSuccess, and clears Began. Read turns a Began
 * still set into the unfinished-run text. Each call loads, edits and saves the whole file, keeping
 * other keys.
 */
#include "app/RunRecord.h"

#include "app/IniFile.h"
#include "app/RecordTime.h"
#include "platform/Environment.h"

#include <ctime>

namespace kelvo {

namespace {

constexpr char kSection[] = "Runs";

std::string NowText() {
    return RecordTimeText(std::time(nullptr));
}

} // namespace

std::string RunRecord::FileName(const std::string& tasksFolder, const std::string& name) {
    return WithTrailingSlash(tasksFolder) + name + ".runs";
}

RunRecord RunRecord::Read(const std::string& tasksFolder, const std::string& name) {
    IniFile ini;
    ini.LoadFromFile(FileName(tasksFolder, name));
    RunRecord record{
        ini.ReadString(kSection, "LastEnd", ""), ini.ReadString(kSection, "LastResult", ""),
        ini.ReadString(kSection, "LastSuccess", ""), ini.ReadString(kSection, "Began", "")};
    // Unfinished is read from Began, and when it is set its message replaces whatever LastResult
    // says.
    if (!record.Unfinished.empty())
        record.LastResult = UnfinishedText(record.Unfinished);
    return record;
}

std::string RunRecord::UnfinishedText(const std::string& began) {
    return "The run begun " + began + " did not end: the program stopped during it.";
}

bool RunRecord::Begin(const std::string& tasksFolder, const std::string& name) {
    const std::string file = FileName(tasksFolder, name);
    IniFile ini;
    ini.LoadFromFile(file);
    ini.Write(kSection, "Began", NowText());
    return ini.SaveToFile(file);
}

bool RunRecord::Note(const std::string& tasksFolder, const std::string& name,
                     const std::string& result, bool success) {
    const std::string file = FileName(tasksFolder, name);
    IniFile ini;
    ini.LoadFromFile(file);
    // One timestamp serves both LastEnd and LastSuccess, so a successful run shows the same time
    // in both.
    const std::string now = NowText();
    ini.Write(kSection, "LastEnd", now);
    ini.Write(kSection, "LastResult", result);
    // Clearing Began marks the run as ended. Without it the next Read would report the run as
    // unfinished.
    ini.Write(kSection, "Began", "");
    if (success)
        ini.Write(kSection, "LastSuccess", now);
    return ini.SaveToFile(file);
}

} // namespace kelvo
