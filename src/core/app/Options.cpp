/*
 * Keeps the program-wide settings in an INI file, driven by the Fields table: each entry gives a
 * section, a key, a member pointer and, for numbers, an allowed range. Load reads the per-user
 * file when it exists and the shared one otherwise, using a DefaultsOnly instance for missing
 * keys. Save always writes the per-user file and keeps its other keys. TakeSettings copies the
 * same members, and the mask list comes separately from museless.txt. The constructor loads at
 * once, so the folder, user and resident executable are set before Load runs.
 */
#include "app/Options.h"

#include "app/IniFile.h"
#include "app/MaskList.h"
#include "app/ProgramStart.h"
#include "log/MessageTable.h"
#include "platform/Environment.h"
#include "platform/FileIO.h"

#include <stdexcept>

namespace kelvo {

namespace {

constexpr const char* kMain = "MAIN";
constexpr const char* kGeneral = "GENERAL";
constexpr const char* kLog = "LOG";
constexpr const char* kMail = "e-mail Notification";

// The INI name is the KELVOBACKUP_NAME text with its last extension replaced: "App.exe" gives
// "App.ini", and a name without a dot just gains ".ini".
std::string IniBaseName() {
    std::string name = Msg("KELVOBACKUP_NAME");
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".ini";
}

} // namespace

const std::vector<TOptions::Field>& TOptions::Fields() {
    // The table is built once. Its order is the order Save writes the keys in. Entries without
    // bounds get 0 up to the int64_t maximum, which is why backupIndex names -1 as its minimum.
    static const std::vector<Field> fields = {
        {kMain, "viewLog", &TOptions::viewLog},
        {kMain, "backupIndex", &TOptions::backupIndex, -1}, // -1: no row chosen
        {kMain, "WaitXMinutes", &TOptions::WaitXMinutes, 0, 1440},
        {kMain, "TemporaryPath", &TOptions::TemporaryPath},
        {kMain, "LastLocalFolder", &TOptions::LastLocalFolder},
        {kMain, "StallTimeout", &TOptions::StallTimeout, 1, 86400},
        {kMain, "NewsURL", &TOptions::NewsURL},
        {kGeneral, "Password", &TOptions::Password},
        {kGeneral, "PasswordHint", &TOptions::PasswordHint},
        {kGeneral, "DefaultIcon", &TOptions::DefaultIcon},
        {kGeneral, "WindowsStartup", &TOptions::WindowsStartup},
        {kGeneral, "Associate", &TOptions::Associate},
        {kGeneral, "Minimize", &TOptions::Minimize},
        {kLog, "ShowTimeStamp", &TOptions::ShowTimeStamp},
        {kLog, "LimitLog", &TOptions::LimitLog},
        {kLog, "LimitLogSize", &TOptions::LimitLogSize, 1, 1 << 20},
        {kMail, "SMTPServer", &TOptions::SMTPServer},
        {kMail, "SMTPPort", &TOptions::SMTPPort, 1, 65535},
        {kMail, "FromEmail", &TOptions::FromEmail},
        {kMail, "FromName", &TOptions::FromName},
    };
    return fields;
}

std::string TOptions::RangeProblem(const Field& field, int64_t value) {
    // Example: SMTPPort 70000 gives "SMTPPort must be between 1 and 65535.", and backupIndex -5,
    // which has no upper bound, gives "backupIndex must be at least -1.".
    if (value >= field.Min && value <= field.Max)
        return {};
    return std::string(field.Key) + " must be " +
           (field.Max == std::numeric_limits<int64_t>::max()
                ? "at least " + std::to_string(field.Min)
                : "between " + std::to_string(field.Min) + " and " + std::to_string(field.Max)) +
           ".";
}

TOptions::TOptions(std::string folder, std::string logonUser, AutostartEntry& autostart,
                   std::string residentExecutable)
    : OptionsFolder(WithTrailingSlash(std::move(folder))), logonUser_(std::move(logonUser)),
      autostart_(autostart), residentExecutable_(std::move(residentExecutable)) {
    // An empty residentExecutable means the program in this executable's folder. It is settled
    // before Load so SetRunAtLogon can check it later.
    if (residentExecutable_.empty())
        residentExecutable_ = ExecutableFolder() + kResidentExecutable;
    Load();
}

TOptions::TOptions(DefaultsOnly, AutostartEntry& autostart) : autostart_(autostart) {
    // Nothing is read from disk, so every value is a member initializer except NewsURL, which
    // comes from the message table.
    NewsURL = Msg("_BaseURL");
}

std::string TOptions::PerUserFileName() const {
    // A user "<user>" gives OptionsFolder + "<user>_" + the INI name.
    return OptionsFolder + logonUser_ + "_" + IniBaseName();
}

std::string TOptions::SharedFileName() const {
    return OptionsFolder + IniBaseName();
}

std::string TOptions::FileToRead() const {
    return IsFile(PerUserFileName()) ? PerUserFileName() : SharedFileName();
}

void TOptions::Load() {
    IniFile ini;
    ini.LoadFromFile(FileToRead());
    // The static is built on the first Load only. Its values do not depend on any file, so later
    // instances can share it.
    static const TOptions defaults(DefaultsOnly{}, autostart_);
    // The list is cleared so it describes only the file just read.
    LoadProblems.clear();
    for (const Field& field : Fields()) {
        // std::visit instantiates the lambda for the member pointer's type, so each field is read
        // with the IniFile call that fits its type and falls back to its default.
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    this->*member = ini.ReadBool(field.Section, field.Key, defaults.*member);
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    // The file holds to the ranges that setting a value holds to.
                    const int64_t read =
                        ini.ReadInteger(field.Section, field.Key, defaults.*member);
                    const std::string problem = RangeProblem(field, read);
                    // An out-of-range number is replaced by the default and reported. Example:
                    // StallTimeout=0 in the file loads as 60, with a problem text naming the file.
                    this->*member = problem.empty() ? read : defaults.*member;
                    if (!problem.empty())
                        LoadProblems.push_back(FileToRead() + ": " + problem + " " +
                                               std::to_string(read) + " is replaced by " +
                                               std::to_string(defaults.*member) + ".");
                } else
                    this->*member = ini.ReadString(field.Section, field.Key, defaults.*member);
            },
            field.Member);
    }
    // The masks always come from museless.txt in OptionsFolder, whichever INI file was read.
    LoadUselessFiles();
}

bool TOptions::Save() {
    // Keep what else the per-user file holds; a new one starts empty.
    IniFile ini;
    // The per-user file is loaded even when Load read the shared one. The first Save therefore
    // creates it with every table key, while keys outside the table in an existing file survive.
    ini.LoadFromFile(PerUserFileName());
    // The logon entry follows the box when the box changes, never as a side
    // effect of saving another option (an editor saves its last folder).
    const bool startupChanged =
        ini.ReadBool(kGeneral, "WindowsStartup",
                     TOptions(DefaultsOnly{}, autostart_).WindowsStartup) != WindowsStartup;
    for (const Field& field : Fields()) {
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    ini.WriteBool(field.Section, field.Key, this->*member);
                else if constexpr (std::is_same_v<T, int64_t>)
                    ini.WriteInteger(field.Section, field.Key, this->*member);
                else
                    ini.Write(field.Section, field.Key, this->*member);
            },
            field.Member);
    }
    // The logon entry changes before the file is written, and its result does not affect the
    // return value or what is saved.
    if (startupChanged)
        SetRunAtLogon(WindowsStartup);
    // The result reports only whether the per-user file was written.
    return ini.SaveToFile(PerUserFileName());
}

void TOptions::TakeSettings(const TOptions& other) {
    // Only table fields are copied. localFilesPanel, the sound names, UselessFiles, OptionsFolder
    // and LoadProblems keep their values.
    for (const Field& field : Fields())
        std::visit([&](auto member) { this->*member = other.*member; }, field.Member);
}

bool TOptions::SetRunAtLogon(bool on) {
    // An entry for a program that is not installed would fail at every logon.
    if (on && !IsExecutableFile(residentExecutable_))
        return false;
    return on ? autostart_.Register(residentExecutable_) : autostart_.Unregister();
}

std::string TOptions::GetTemporaryFolder() const {
    return PrivateWorkFolder(TemporaryPath);
}

std::string PrivateWorkFolder(const std::string& chosen) {
    // Plaintext of encrypted backups passes through it: never a shared folder.
    // A chosen folder where none can be private (a FAT disk) gives way.
    // Only a whole path: a relative one would land beside wherever the
    // program happens to run.
    std::string folder;
    // The order is: a chosen absolute path that can be created, then a private folder inside it;
    // otherwise one inside the system temporary folder; otherwise an exception.
    if (!chosen.empty() && chosen.front() == '/' && CreateFolders(chosen))
        folder = PrivateFolderIn(chosen);
    if (folder.empty())
        folder = PrivateFolderIn(SystemTempFolder());
    if (folder.empty())
        throw std::runtime_error("No private work folder can be made in " + SystemTempFolder() +
                                 ": it cannot be written, or another user holds the name.");
    return WithTrailingSlash(folder);
}

void TOptions::LoadUselessFiles() {
    UselessFiles = LoadMaskList(OptionsFolder + "museless.txt");
}

std::vector<UselessFile> ParseUselessFiles(std::string_view text) {
    // Example: "*.tmp|Temp files|x\r\n*.bak" gives {"*.tmp","Temp files"} and {"*.bak",""}. An
    // empty line in between gives an empty entry, while a final "\n" adds none because the loop
    // stops at the text's end.
    std::vector<UselessFile> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // At the last line end becomes size, so start passes size and the loop stops.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t bar = line.find('|');
        // With no "|", bar is npos and the whole line becomes the mask.
        UselessFile entry{std::string(line.substr(0, bar)), {}};
        if (bar != std::string_view::npos) {
            const size_t second = line.find('|', bar + 1);
            // With no second "|", the length npos takes the rest of the line as the description.
            entry.Description = std::string(
                line.substr(bar + 1, second == std::string_view::npos ? second : second - bar - 1));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace kelvo
