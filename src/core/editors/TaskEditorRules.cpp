/*
 * Holds the task editors' rules that span several settings, for any front end. StartNewTask sets a
 * fresh task's defaults. ApplyFormRules reconciles the settings after each change, and runs
 * ArchiveRules before HistoryRules so that a ZIP the first turns on is seen by the second. The
 * chosen set names the keys the user set: a rule that conflicts with one of them fails, and
 * otherwise the rule changes the setting itself. CheckPage, Check and CheckOwnSet only read the
 * task, and every failure goes through Fail as std::invalid_argument with "KEY: message".
 */
#include "editors/TaskEditorRules.h"

#include "app/Options.h"
#include "editors/BackupForm.h"
#include "files/Connection.h"
#include "files/zip/ZipVolumeWriter.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "sync/SyncEditor.h"
#include "task/KBT.h"
#include "task/TaskCheck.h"
#include "task/TaskName.h"
#include "task/TaskPrograms.h"
#include "util/PathText.h"

#include <stdexcept>

namespace kelvo::TaskEditorRules {

namespace {

const char* const kNoIncrementalWithZip =
    "The Incremental/Diferential option is available only if there is no compression!";

// The key before the colon names the setting at fault, such as "Name" or "archive.split", so a
// front end can point at that field.
[[noreturn]] void Fail(const std::string& key, const std::string& message) {
    throw std::invalid_argument(key + ": " + message);
}

bool OnFtpOrDisc(const KBT& task) {
    return task.FDestination.rb == kFtpServer || task.FDestination.rb == kOpticalDisc;
}

bool Chose(const std::set<std::string>& chosen, const std::string& key) {
    return chosen.contains(key);
}

// Incremental and differential copies compare plain files: not in a ZIP,
// not on a server or a disc.
void HistoryRules(KBT& task, const std::set<std::string>& chosen) {
    TmGeneral& general = task.FGeneral;
    // ItemCollision "version" or Complementary is an incremental or differential copy. Either one
    // conflicts with an archive or with an FTP or disc destination.
    const bool plainOnly = general.ItemCollision == "version" || general.Complementary;
    if (!plainOnly || !(task.FDestination.archive || OnFtpOrDisc(task)))
        return;
    // If the user chose either setting, the choice is refused, naming ItemCollision first. An
    // archive gets the ZIP text even on FTP or a disc. If neither was chosen, both fall back to a
    // full copy.
    if (Chose(chosen, "ItemCollision") || Chose(chosen, "Complementary"))
        Fail(Chose(chosen, "ItemCollision") ? "ItemCollision" : "Complementary",
             task.FDestination.archive
                 ? kNoIncrementalWithZip
                 : "incremental and differential backups need a folder or a disk, "
                   "not an FTP server or a disc");
    general.ItemCollision = "full";
    general.Complementary = false;
}

void ArchiveRules(KBT& task, const std::set<std::string>& chosen, bool newTask) {
    TmDestination& destination = task.FDestination;
    TAr& archive = destination.Archive;
    const bool archiveChosen = Chose(chosen, "archive");
    // Encryption, a self-extracting file or volumes are forms of a ZIP.
    const bool zipWanted = !archive.FSecurity.empty() || archive.FSelfExtracting || archive.FSplit;
    // A ZIP form wanted while archive is off turns archive on, unless the user chose archive
    // itself, in which case the choice is refused.
    if (zipWanted && !destination.archive) {
        if (archiveChosen)
            Fail("archive", "encryption, self-extracting and split archives need archive=true");
        destination.archive = true;
    }
    // A new task on an FTP server or a disc starts zipped unless the user chose archive. This is
    // how StartNewTask's plain default becomes a ZIP there.
    if (newTask && !archiveChosen && OnFtpOrDisc(task))
        destination.archive = true;
    // This pair is refused whether or not either setting was chosen.
    if (archive.FSelfExtracting && archive.FSplit)
        Fail("archive.split", "a self-extracting archive is one file: it cannot be split");
    // An encrypted container is built whole: asked for both, refused; an
    // encryption chosen for a split archive ends the split.
    if (archive.FSecurity == "AES" && archive.FSplit) {
        if (Chose(chosen, "archive.split"))
            Fail("archive.split", Msg("_EncryptedNotSplit"));
        // Dropping the split here keeps the size check below from failing on a split that no
        // longer exists.
        archive.FSplit = false;
        archive.FSplitSize = 0;
    }
    if (archive.FSplit && archive.FSplitSize < ZipVolumeWriter::kMinimumVolume)
        Fail("archive.split", SplitSizeText(archive.FSplitSize));
    // A plain ZIP on a disc that the user did not set to split is split at
    // BackupForm::kDiscVolume. The minimum check has already run, so this size is not tested
    // against it.
    if (destination.rb == kOpticalDisc && destination.archive && !archive.FSplit &&
        !archive.FSelfExtracting && archive.FSecurity != "AES" && !Chose(chosen, "archive.split")) {
        archive.FSplit = true;
        archive.FSplitSize = BackupForm::kDiscVolume;
    }
    // Runs last, after archive may have been turned on above, so only a task left plain loses its
    // encryption and its password.
    if (!destination.archive) {
        archive.FSecurity.clear();
        archive.FPassword.clear();
    }
}

} // namespace

void StartNewTask(KBT& task, bool synchronization, const std::string& name,
                  const std::string& folder) {
    TmGeneral& general = task.FGeneral;
    // Type 1 is a synchronization and 0 a backup, as the Type == 1 tests below expect. The set's
    // folder name starts out equal to the task name.
    general.Type = synchronization ? 1 : 0;
    general.Name = name;
    general.ArchiveFolderName = name;
    task.FDestination.Folder.SetPath(folder);
    // A synchronization takes SyncEditor's settlement and none of the backup defaults below.
    if (synchronization) {
        SyncEditor::SettleChoices(general);
        return;
    }
    // "No compression", "Replace backup", incremental; errors and warnings
    // shown and heard.
    BackupForm::StartNotifications(task);
    task.FDestination.archive = false;
    task.FDestination.Archive.FSecurity.clear();
    task.FDestination.Archive.FSelfExtracting = false;
    task.FDestination.Archive.FSplit = false;
    general.SetCollision = "replace";
    general.ItemCollision = "version";
    general.Complementary = false;
}

void ApplyFormRules(KBT& task, const std::set<std::string>& chosen, bool newTask) {
    if (task.FGeneral.Type == 1) {
        SyncEditor::SettleChoices(task.FGeneral);
        return;
    }
    // A differential backup is an incremental one that also deletes.
    if (task.FGeneral.Complementary)
        task.FGeneral.ItemCollision = "full";
    // Order matters: ArchiveRules may turn archive on, and HistoryRules then sees it and either
    // falls back to a full copy or refuses.
    ArchiveRules(task, chosen, newTask);
    HistoryRules(task, chosen);
}

void CheckPage(const KBT& task, int page, const TOptions* options) {
    const TmGeneral& general = task.FGeneral;
    const TmDestination& destination = task.FDestination;
    const bool sync = general.Type == 1;
    if (page == kGeneralPage) {
        // An empty name or "default" fails first. Synchronizations get message-table texts, and
        // backups get a fixed text.
        if (general.Name.empty() || general.Name == "default")
            Fail("Name", sync ? Msg(general.Name.empty() ? "_EnterTaskName" : "_TaskNameNotDefault")
                              : "Please reenter name");
        try {
            ValidateTaskName(general.Name);
        } catch (const std::exception& error) {
            Fail("Name", error.what());
        }
        if (!sync && general.ArchiveFolderName.empty())
            Fail("ArchiveFolderName", "Please reenter Archive / Folder");
    } else if (page == kDestinationPage) {
        const auto& ftp = destination.Folder.Endpoint.Ftp;
        // A missing FTP endpoint counts as an empty host. The FTP lines below dereference ftp only
        // after this check has passed.
        if (destination.rb == kFtpServer && (!ftp || ftp->Host.empty()))
            Fail("ftp.Host",
                 sync ? Msg("_ReEnterHost") : "Please enter a valid value on \"Host name\"");
        if (!sync && destination.rb == kFtpServer && ftp->InitDir.empty())
            Fail("ftp.InitDir", "Please enter a valid value on \"Initial remote directory\"");
        if (destination.rb == kFtpServer)
            if (const auto problem = FindConnectionProblem(*ftp))
                Fail(problem->Field, problem->Message);
        const std::string& folder = destination.Folder.FullName();
        // A LAN folder must be chosen and must not be the network-places caption itself. Other
        // kinds, except FTP, just need a folder.
        if (destination.rb == kLanFolder && (folder.empty() || folder == Msg("_MyNetworkPlaces")))
            Fail("path", Msg("_ChooseLanFolder"));
        if (destination.rb != kFtpServer && destination.rb != kLanFolder && folder.empty())
            Fail("path", Msg("_ChooseFolder"));
        // Only an exact match is refused, compared without trailing slashes; an FTP destination is
        // exempt.
        for (const auto& source : task.FSource.Folders)
            if (destination.rb != kFtpServer && !folder.empty() &&
                WithoutTrailingSlash(source->FullName()) == WithoutTrailingSlash(folder))
                Fail("path", "the destination is the source folder " + folder +
                                 " itself: every run would take in the backups before it");
        if (sync && task.FSource.Folders.empty())
            Fail("--source", "a synchronization needs its first folder");
        // Runs only when options are given, against the Tasks/ folder below OptionsFolder. A
        // non-empty text is the failure message.
        if (options)
            if (const std::string among = AmongTaskFiles(task, options->OptionsFolder + "Tasks/");
                !among.empty())
                Fail("path", among);
    } else if (page == kEventsPage) {
        const bool email = general.OnSummaryEmail || general.OnWarningEmail || general.OnErrorEmail;
        // Any of the three email notifications needs an SMTP server, which is checked only when
        // options are given, and a notification address.
        if (email && options && options->SMTPServer.empty())
            Fail("OnSummary-show.email", "Please fill SMTP details in Options window.");
        if (email && general.Email.empty())
            Fail("Email", "Please enter a notification email first.");
        // The start program is checked before the end one, and each problem text gets a closing
        // period.
        for (const bool start : {true, false})
            if (const std::string problem =
                    TaskProgramProblem(start ? general.StartRunPath : general.EndRunPath, start);
                !problem.empty())
                Fail(start ? "StartRunPath" : "EndRunPath", problem + ".");
    } else if (page == kOptionsPage) {
        const TAr& archive = destination.Archive;
        if (!sync && destination.archive && archive.FSplit &&
            archive.FSplitSize < ZipVolumeWriter::kMinimumVolume)
            Fail("archive.split", SplitSizeText(archive.FSplitSize));
    }
}

void Check(const KBT& task, const std::vector<std::string>& otherNames, const TOptions* options) {
    const TmGeneral& general = task.FGeneral;
    // Pages are checked in the listed order, not by their enum values (0, 2, 5, 3). The first
    // failing check ends the whole call.
    for (int page : {kGeneralPage, kDestinationPage, kEventsPage, kOptionsPage})
        CheckPage(task, page, options);
    // The comparison is exact, so names that differ only in letter case pass.
    for (const std::string& other : otherNames)
        if (other == general.Name)
            Fail("Name", Msg("_CantHave2TaskWithSameName"));
    try {
        ValidateTask(task);
    } catch (const std::exception& error) {
        // A ValidateTask failure lands on "path" for a synchronization and on "ArchiveFolderName"
        // for a backup.
        Fail(general.Type == 1 ? "path" : "ArchiveFolderName", error.what());
    }
}

namespace {

// Where a task's sets lie, as one text; empty for a synchronization.
std::string SetPlace(const KBT& task) {
    if (task.FGeneral.Type == 1)
        return {};
    const TmDestination& destination = task.FDestination;
    std::string place = OneSpelling(destination.Folder.FullName());
    if (destination.rb == kFtpServer) {
        const auto& ftp = destination.Folder.Endpoint.Ftp;
        if (!ftp)
            return {};
        place = "ftp://" + ftp->Host + ":" + std::to_string(ftp->Port) + "/" +
                WithoutTrailingSlash(ftp->InitDir);
    }
    return place + "/" + task.FGeneral.ArchiveFolderName;
}

} // namespace

void CheckOwnSet(const KBT& task, const std::vector<const KBT*>& others) {
    const std::string place = SetPlace(task);
    for (const KBT* other : others)
        if (!place.empty() && SetPlace(*other) == place)
            Fail("ArchiveFolderName", "the backup set " + place + " is the task \"" +
                                          other->FGeneral.Name +
                                          "\"'s: choose another ArchiveFolderName or "
                                          "destination");
}

} // namespace kelvo::TaskEditorRules
