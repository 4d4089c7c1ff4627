/*
 * Backs the backup task form: each function either derives what the form shows and enables from a
 * KBT or writes a choice back, keeping dependent settings consistent. Compression excludes
 * incremental and differential modes, AES excludes splitting, self-extracting and splitting
 * exclude each other, shut down and log off exclude each other, and a checked summary notification
 * checks the error and warning ones. Setters call one another; for example, ChooseSecurity may
 * turn compression on and splitting off, and ChooseDestination applies new-task defaults through
 * the other setters. Split sizes are parsed from text whose unit names come from the message
 * table.
 */
#include "editors/BackupForm.h"

#include "app/HelpTopics.h"

#include "files/Connection.h"
#include "log/MessageTable.h"
#include "log/SizeText.h"
#include "task/KBT.h"
#include "util/TextSplit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kelvo::BackupForm {

namespace {

// Only "AES" counts; the "Zip" security set by PasswordTyped does not.
bool Encrypted(const TAr& archive) {
    return archive.FSecurity == "AES";
}

bool FtpOrDisc(const KBT& task) {
    return task.FDestination.rb == kFtpServer || task.FDestination.rb == kOpticalDisc;
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The number of a size text: whole digits, then after the separator the
// fraction's digits; none without a digit.
std::optional<long double> NumberOf(std::string_view run) {
    // The first character below '0', whatever it is, is the separator. Digits after it add tenths,
    // hundredths and so on, and any other non-digit stops parsing. So "1.44" is 1 + 0.4 + 0.04,
    // "1.2.3" gives 1.2, and "." gives nullopt.
    const auto separator = std::find_if(run.begin(), run.end(), [](char c) { return c < '0'; });
    long double value = 0, scale = 1;
    bool digits = false, fraction = false;
    for (auto at = run.begin(); at != run.end(); ++at) {
        if (at == separator) {
            fraction = true;
            continue;
        }
        if (*at < '0' || *at > '9')
            break;
        digits = true;
        if (fraction)
            value += (*at - '0') * (scale /= 10);
        else
            value = value * 10 + (*at - '0');
    }
    return digits ? std::optional<long double>(value) : std::nullopt;
}

NotificationView RowView(const std::string& show, bool play, bool email) {
    NotificationView view;
    view.Show = show == "Tray";
    view.Play = play;
    view.Email = email;
    // A row counts as on when any of its three channels is on.
    view.On = view.Show || play || email;
    return view;
}

struct RowFields {
    std::string* Show;
    bool *Play, *Email;
};

// Any row other than kErrors or kWarnings maps to the summary fields.
RowFields FieldsOf(TmGeneral& general, BackupForm::Row row) {
    switch (row) {
    case kErrors:
        return {&general.OnErrorShow, &general.OnErrorPlay, &general.OnErrorEmail};
    case kWarnings:
        return {&general.OnWarningShow, &general.OnWarningPlay, &general.OnWarningEmail};
    default:
        return {&general.OnSummaryShow, &general.OnSummaryPlay, &general.OnSummaryEmail};
    }
}

// Any box other than kShow or kPlay sets Email.
void SetBox(RowFields fields, Box box, bool checked) {
    if (box == kShow)
        *fields.Show = checked ? "Tray" : "";
    else if (box == kPlay)
        *fields.Play = checked;
    else
        *fields.Email = checked;
}

} // namespace

void SetName(KBT& task, const std::string& name) {
    TmGeneral& general = task.FGeneral;
    // Once a task has run, its backups lie under the set's name: renaming
    // the task must not send the next run elsewhere and leave them behind.
    if (general.ArchiveFolderName == general.Name && general.LastRunTime.empty())
        general.ArchiveFolderName = name;
    general.Name = name;
}

std::string NoIncrementalWithZipText() {
    return "The Incremental/Diferential option is available only if there is no compression!";
}

uint64_t ParseSplitSize(std::string_view text) {
    // The number is the text up to the first character above '9'; for "1.44 MB" that is "1.44 ".
    const auto end = std::find_if(text.begin(), text.end(), [](char c) { return c > '9'; });
    const std::string_view run(text.data(), static_cast<size_t>(end - text.begin()));
    const std::optional<long double> number = NumberOf(run);
    if (!number)
        return 0;
    const std::string unit = Upper(WithoutBlanks(text.substr(run.size())));
    long double factor = 1, unitFactor = 1;
    // Each unit key multiplies by another 1024: kb is 1024, mb 1048576, gb 2^30, tb 2^40. An
    // unknown unit leaves bytes, and when two keys match, the later one wins. "1.44 MB" gives
    // 1509949.44, which rounds to 1509949.
    for (const char* key : {"_kb", "_mb", "_gb", "_tb"}) {
        factor *= 1024;
        if (unit == Upper(WithoutBlanks(Msg(key))))
            unitFactor = factor;
    }
    // A size below nothing or beyond any disk is no size, never a wrapped one.
    const long double bytes = *number * unitFactor;
    // The negated test also rejects NaN.
    if (!(bytes >= 0) || bytes > static_cast<long double>(INT64_MAX))
        return 0;
    return static_cast<uint64_t>(std::llround(bytes));
}

const std::vector<std::string>& SplitSizeChoices() {
    static const std::vector<std::string> choices = {
        "", "1.44 MB", "128 MB", "256 MB", "650 MB", "700 MB", "800 MB", "1 GB", "4.5 GB"};
    return choices;
}

std::string DataSizeText(uint64_t kb, char decimalSeparator) {
    // kb is in kilobytes: below 1024 it is shown whole with the _kb unit, then divided by 1024 or
    // 1048576 for " Mb" or " Gb".
    if (kb < 1024)
        return std::to_string(kb) + Msg("_kb");
    if (kb < 1048576)
        return Hundredths(kb, 1024, decimalSeparator) + " Mb";
    return Hundredths(kb, 1048576, decimalSeparator) + " Gb";
}

OptionsView OptionsOf(const KBT& task) {
    const TmDestination& destination = task.FDestination;
    const TAr& archive = destination.Archive;
    const TmGeneral& general = task.FGeneral;
    OptionsView view;
    view.Zip = destination.archive;
    view.Quality = archive.FQuality;
    view.SelfExtracting = archive.FSelfExtracting;
    view.Split = archive.FSplit;
    view.SplitText = archive.FSplit ? SizeText(archive.FSplitSize) : "";
    view.Security = archive.FSecurity;
    // Any value other than "replace" counts as stacking, and a purge of 0 or less shows 3 as the
    // proposal.
    view.Stack = general.SetCollision != "replace";
    view.KeepLast = view.Stack && general.purge > 0;
    view.Purge = general.purge > 0 ? general.purge : 3;
    // A differential task also shows the incremental box as checked.
    view.Incremental = general.ItemCollision != "full" || general.Complementary;
    view.Differential = general.Complementary;
    view.ZipControls = view.Zip;
    // Enable states: the split box needs compression without AES; the history boxes need no
    // compression, no stacking and neither FTP nor disc.
    view.SplitBox = view.Zip && !Encrypted(archive);
    view.SplitList = view.Zip && view.Split;
    view.HistoryBoxes = !view.Zip && !view.Stack && !FtpOrDisc(task);
    view.KeepLastBox = view.Stack;
    view.PurgeNumber = view.KeepLast;
    return view;
}

void ChooseCompression(KBT& task, bool zip) {
    TmDestination& destination = task.FDestination;
    TAr& archive = destination.Archive;
    destination.archive = zip;
    if (zip) {
        // Compression rules out incremental and differential, which SetIncremental also refuses
        // while it is on.
        archive.FArchiveName = task.FGeneral.ArchiveFolderName;
        task.FGeneral.ItemCollision = "full";
        task.FGeneral.Complementary = false;
        return;
    }
    // Every form of a ZIP goes with it.
    archive.FArchiveName.clear();
    archive.FSecurity.clear();
    archive.FPassword.clear();
    archive.FSelfExtracting = false;
    archive.FSplit = false;
    archive.FSplitSize = 0;
}

void SetQuality(KBT& task, int64_t quality) {
    // Clamped to 1-9, e.g. 12 becomes 9; picking a quality turns compression on.
    task.FDestination.Archive.FQuality = std::clamp<int64_t>(quality, 1, 9);
    if (!task.FDestination.archive)
        ChooseCompression(task, true);
}

void ChooseSecurity(KBT& task, const std::string& security) {
    if (!security.empty() && !task.FDestination.archive)
        ChooseCompression(task, true);
    TAr& archive = task.FDestination.Archive;
    archive.FSecurity = security;
    if (security.empty())
        archive.FPassword.clear();
    // An encrypted container is built whole.
    if (Encrypted(archive))
        SetSplit(task, false, "");
}

void PasswordTyped(KBT& task) {
    if (task.FDestination.Archive.FSecurity.empty())
        ChooseSecurity(task, "Zip");
}

void SetSelfExtracting(KBT& task, bool on) {
    TAr& archive = task.FDestination.Archive;
    archive.FSelfExtracting = on;
    if (on) {
        archive.FSplit = false;
        archive.FSplitSize = 0;
    }
}

void SetSplit(KBT& task, bool on, std::string_view sizeText) {
    TAr& archive = task.FDestination.Archive;
    // Forced off under AES; text that does not parse leaves split on with size 0.
    on = on && !Encrypted(archive);
    archive.FSplit = on;
    archive.FSplitSize = on ? ParseSplitSize(sizeText) : 0;
    if (on)
        archive.FSelfExtracting = false;
}

void ChooseHistory(KBT& task, bool stack) {
    task.FGeneral.SetCollision = stack ? "stack" : "replace";
}

void SetKeepLast(KBT& task, bool on, int64_t number) {
    // Negative numbers become 0, and 0 is what OptionsOf reads as "keep last" off.
    task.FGeneral.purge = on ? std::max<int64_t>(number, 0) : 0;
}

std::optional<std::string> SetIncremental(KBT& task, bool on) {
    TmGeneral& general = task.FGeneral;
    // Refused with the message while compression is on; the task stays unchanged.
    if (on && task.FDestination.archive)
        return NoIncrementalWithZipText();
    general.ItemCollision = on ? "version" : "full";
    general.Complementary = false;
    return std::nullopt;
}

std::optional<std::string> SetDifferential(KBT& task, bool on) {
    TmGeneral& general = task.FGeneral;
    if (on && task.FDestination.archive)
        return NoIncrementalWithZipText();
    if (on) {
        general.ItemCollision = "full";
        general.Complementary = true;
    } else {
        // The incremental box stays checked.
        general.ItemCollision = OptionsOf(task).Incremental ? "version" : "full";
        general.Complementary = false;
    }
    return std::nullopt;
}

const std::vector<DestinationKind>& DestinationKinds() {
    static const std::vector<DestinationKind> kinds = {
        {kLocalFolder, "Local folder", "Backup to local Folder", "Local"},
        {kLanFolder, "Local Area Network (LAN Folder)", "Backup to Local Area Network (LAN Folder)",
         "LAN"},
        {kRemovableDisk, "Removable disk device (Floppy, USB stick, Memory Card)",
         "Backup to Removable Disk Device", "Removable"},
        {kOpticalDisc, "CD / DVD", "Backup to CD/DVD", "CD/DVD"},
        {kFtpServer, "Remote location using FTP", "Backup to remote location using FTP", "FTP"},
    };
    return kinds;
}

const DestinationKind& KindOf(int rb) {
    for (const DestinationKind& kind : DestinationKinds())
        if (kind.Rb == rb)
            return kind;
    // An unknown rb falls back to the first kind, the local folder.
    return DestinationKinds().front();
}

void ChooseDestination(KBT& task, int rb, bool newTask, const std::string& localFolder) {
    TmDestination& destination = task.FDestination;
    const int64_t before = destination.rb;
    destination.rb = rb;
    const bool ftpOrDisc = FtpOrDisc(task);
    if (ftpOrDisc) {
        task.FGeneral.ItemCollision = "full";
        task.FGeneral.Complementary = false;
    }
    // New tasks get defaults: elsewhere no compression, replace and incremental on, which succeeds
    // since compression was just turned off; FTP and disc get compression.
    if (newTask && !ftpOrDisc) {
        ChooseCompression(task, false);
        ChooseHistory(task, false);
        SetIncremental(task, true);
    } else if (newTask) {
        ChooseCompression(task, true);
    }
    EndpointSettings& endpoint = destination.Folder.Endpoint;
    // The endpoint is reset only on a real change of kind, and credentials survive only for a LAN
    // folder.
    if (before != rb) {
        endpoint.Kind = rb;
        endpoint.Ftp.reset();
        if (rb != kLanFolder) {
            endpoint.UserName.clear();
            endpoint.Password.clear();
        }
        // A server's folder is its initial directory: the folder stays.
        if (rb == kLocalFolder)
            destination.Folder.SetPath(localFolder);
        else if (rb == kLanFolder)
            destination.Folder.SetPath(Msg("_MyNetworkPlaces"));
        else if (rb == kFtpServer)
            endpoint.Ftp = std::make_shared<TConnection>();
        else
            destination.Folder.SetPath("");
    }
    // A compressed, unsplit, non-AES disc backup is split at the disc volume size.
    if (rb == kOpticalDisc && destination.archive && !destination.Archive.FSplit &&
        !Encrypted(destination.Archive))
        SetSplit(task, true, SizeText(kDiscVolume));
}

DestinationPanels PanelsOf(int rb) {
    DestinationPanels panels;
    panels.Folder = rb != kFtpServer;
    panels.Ftp = rb == kFtpServer;
    panels.Drives = rb == kRemovableDisk || rb == kOpticalDisc;
    panels.Credentials = rb == kLanFolder;
    panels.RemovableBoxes = rb == kRemovableDisk;
    panels.EraseBoxes = rb == kOpticalDisc;
    return panels;
}

unsigned DriveOptionsFor(int rb) {
    if (rb == kOpticalDisc)
        return doNoFloppy | doNoFixed | doNoNetwork | doNoFree | doNoABDrives;
    return doNoFixed | doNoCDROM | doNoNetwork | doNoFree;
}

std::optional<size_t> DriveOfFolder(const std::vector<TDriveRow>& rows, const std::string& folder) {
    std::optional<size_t> found;
    size_t longest = 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        std::string mount = rows[row].MountPoint;
        // A trailing slash is dropped except from "/" itself.
        if (mount.size() > 1 && mount.back() == '/')
            mount.pop_back();
        const bool below =
            folder == mount || mount == "/" ||
            (folder.size() > mount.size() && folder.compare(0, mount.size(), mount) == 0 &&
             folder[mount.size()] == '/');
        // The longest matching mount wins: with "/" and "/media/usb/", "/media/usb/backup" picks
        // the second, while "/media/usbx" matches only "/".
        if (below && (!found || mount.size() > longest)) {
            found = row;
            longest = mount.size();
        }
    }
    return found;
}

NotificationView NotificationOf(const KBT& task, BackupForm::Row row) {
    const TmGeneral& g = task.FGeneral;
    NotificationView view = row == kErrors ? RowView(g.OnErrorShow, g.OnErrorPlay, g.OnErrorEmail)
                            : row == kWarnings
                                ? RowView(g.OnWarningShow, g.OnWarningPlay, g.OnWarningEmail)
                                : RowView(g.OnSummaryShow, g.OnSummaryPlay, g.OnSummaryEmail);
    // What the summary row asks of, the error and warning rows cannot refuse.
    if (row != kSummary) {
        // The call with kSummary does not recurse further.
        const NotificationView summary = NotificationOf(task, kSummary);
        view.ShowLocked = summary.Show;
        view.PlayLocked = summary.Play;
        view.EmailLocked = summary.Email;
    }
    return view;
}

void SetNotification(KBT& task, BackupForm::Row row, bool on) {
    // Turning a row on changes nothing; turning it off clears all three channels.
    if (on)
        return;
    const RowFields fields = FieldsOf(task.FGeneral, row);
    fields.Show->clear();
    *fields.Play = *fields.Email = false;
}

void SetNotificationBox(KBT& task, BackupForm::Row row, Box box, bool checked) {
    SetBox(FieldsOf(task.FGeneral, row), box, checked);
    // Checking a summary box checks the same box for errors and warnings, while unchecking does
    // not clear them.
    if (row == kSummary && checked) {
        SetBox(FieldsOf(task.FGeneral, kErrors), box, true);
        SetBox(FieldsOf(task.FGeneral, kWarnings), box, true);
    }
}

void StartNotifications(KBT& task) {
    for (BackupForm::Row row : {kErrors, kWarnings}) {
        SetNotificationBox(task, row, kShow, true);
        SetNotificationBox(task, row, kPlay, true);
    }
}

void SetShutDown(KBT& task, bool on) {
    task.FGeneral.ShutDown = on;
    // Shut down and log off exclude each other; turning one off leaves the other as it is.
    if (on)
        task.FGeneral.LogOff = false;
}

void SetLogOff(KBT& task, bool on) {
    task.FGeneral.LogOff = on;
    if (on)
        task.FGeneral.ShutDown = false;
}

Summary SummaryOf(const KBT& task) {
    const TmDestination& destination = task.FDestination;
    const std::string& security = destination.Archive.FSecurity;
    return {task.FGeneral.Name, KindOf(static_cast<int>(destination.rb)).Word,
            destination.archive ? "Yes" : "No",
            security == "AES"  ? "AES"
            : security.empty() ? "No"
                               : "Yes",
            task.FGeneral.SetCollision == "replace" ? "Replace" : "Stack"};
}

std::optional<std::string> PasswordProblem(const std::string& entered, const std::string& retyped) {
    // Only a mismatch is reported, so two empty passwords pass.
    if (entered != retyped)
        return std::string("Passwords aren't identical!");
    return std::nullopt;
}

const char* HelpTopicOf(const KBT& task, int page) {
    switch (page) {
    case kGeneral:
        return help::kNewBackupTask;
    case kSource:
        return help::kBackupSource;
    case kDestination:
        switch (task.FDestination.rb) {
        case kLanFolder:
            return help::kLanFolder;
        case kRemovableDisk:
            return help::kRemovableDisk;
        case kOpticalDisc:
            return help::kCdDvd;
        case kFtpServer:
            return help::kFtpLocation;
        default:
            return help::kLocalFolder;
        }
    case kOptions:
        return help::kBackupOptions;
    case kScheduler:
        return help::kScheduleTasks;
    default:
        // Any page not listed gets the setup events topic.
        return help::kSetupEvents;
    }
}

} // namespace kelvo::BackupForm
