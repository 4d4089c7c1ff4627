#pragma once

#include "app/DriveList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

class KBT;

// What the backup task editor's pages show and decide, without a window:
// the couplings between compression, encryption, history and destination,
// the notification boxes, the summary, and the texts of sizes. A page stores
// what the user changed through these functions and then shows the task as
// OptionsOf and EventsOf read it.
namespace BackupForm {

// The volumes a disc's archive is split into.
constexpr uint64_t kDiscVolume = 650ull * 1024 * 1024;

enum Page : int { kGeneral = 0, kSource, kDestination, kOptions, kScheduler, kEvents };

// The task's name; the set's name follows it until the user makes it
// another or the task has run (its backups stay where they are).
void SetName(KBT& task, const std::string& name);

// The warning shown when incremental or differential copies are chosen for
// a ZIP.
std::string NoIncrementalWithZipText();

// Sizes typed or chosen for split archives, as bytes: the leading digits,
// points, commas and blanks are the number (the first character below "0"
// its decimal separator), the rest its unit (KB, MB, GB, TB; anything else
// bytes). Unreadable text is 0.
uint64_t ParseSplitSize(std::string_view text);
// The split size list: an empty entry, then "1.44 MB" ... "4.5 GB".
const std::vector<std::string>& SplitSizeChoices();
// "Data Size:" of a selection of kb kilobytes: KB below 1024, then Mb, then
// Gb, to the hundredth in the shortest form.
std::string DataSizeText(uint64_t kb, char decimalSeparator);

// What the Options page shows, read from the task.
struct OptionsView {
    bool Zip = false;
    int64_t Quality = 9;
    bool SelfExtracting = false;
    bool Split = false;
    std::string SplitText; // the size as the list writes it
    std::string Security;  // "", "Zip" or "AES"
    bool Stack = false;
    bool KeepLast = false;
    int64_t Purge = 3;
    bool Incremental = false, Differential = false;
    // Enabled states.
    bool ZipControls = false; // quality, self-extracting
    bool SplitBox = false;    // not for an encrypted container, built whole
    bool SplitList = false;
    bool HistoryBoxes = false; // incremental and differential
    bool KeepLastBox = false, PurgeNumber = false;
};
OptionsView OptionsOf(const KBT& task);

// The rules of the Options page's controls, each applied when it changes.
void ChooseCompression(KBT& task, bool zip);
// Moving the quality bar selects a ZIP.
void SetQuality(KBT& task, int64_t quality);
// "Zip" or "AES" selects a ZIP; "" removes the password.
void ChooseSecurity(KBT& task, const std::string& security);
// The first character typed into a password field while nothing encrypts:
// a ZIP with a zip password.
void PasswordTyped(KBT& task);
// Self-extracting and split exclude each other; an encrypted container is
// never split.
void SetSelfExtracting(KBT& task, bool on);
void SetSplit(KBT& task, bool on, std::string_view sizeText);
void ChooseHistory(KBT& task, bool stack);
void SetKeepLast(KBT& task, bool on, int64_t number);
// The history boxes: a refusal answers the warning to show, and the task
// stays as it was.
std::optional<std::string> SetIncremental(KBT& task, bool on);
std::optional<std::string> SetDifferential(KBT& task, bool on);

// The destination kinds in the order of the page's choices, with their
// panel captions and summary words.
struct DestinationKind {
    int Rb;
    const char* Choice;
    const char* Caption;
    const char* Word;
};
const std::vector<DestinationKind>& DestinationKinds();
const DestinationKind& KindOf(int rb);

// Choosing a destination kind: history options, a new task's defaults, the
// folder and endpoint when the kind really changes, and a disc's 650 MB
// volumes. localFolder is the default backup folder.
void ChooseDestination(KBT& task, int rb, bool newTask, const std::string& localFolder);
// Which panels of the Destination page show for the task's kind.
struct DestinationPanels {
    bool Folder = true, Ftp = false, Drives = false, Credentials = false, RemovableBoxes = false,
         EraseBoxes = false;
};
DestinationPanels PanelsOf(int rb);

// The drive list's options for a kind: removable disks, or drives that may
// hold a disc.
unsigned DriveOptionsFor(int rb);
// The listed drive (by its mount point) the folder lies on, the deepest
// when they nest; none when no listed drive holds it.
std::optional<size_t> DriveOfFolder(const std::vector<TDriveRow>& rows, const std::string& folder);

// The notification rows: errors, warnings, summary.
enum Row : int { kErrors = 0, kWarnings, kSummary };
struct NotificationView {
    bool On = false, Show = false, Play = false, Email = false;
    // Held checked by the summary row: its box cannot be unchecked.
    bool ShowLocked = false, PlayLocked = false, EmailLocked = false;
};
NotificationView NotificationOf(const KBT& task, Row row);
void SetNotification(KBT& task, Row row, bool on);
enum Box : int { kShow = 0, kPlay, kEmail };
void SetNotificationBox(KBT& task, Row row, Box box, bool checked);
// The wizard's start: show and play for errors and warnings.
void StartNotifications(KBT& task);
// Shut down and log off exclude each other.
void SetShutDown(KBT& task, bool on);
void SetLogOff(KBT& task, bool on);

// The summary panel's words.
struct Summary {
    std::string Name, Destination, Compression, Security, Type;
};
Summary SummaryOf(const KBT& task);

// The help topic of a page; the destination's by its kind.
const char* HelpTopicOf(const KBT& task, int page);

// The two archive password fields: none when they may be stored.
std::optional<std::string> PasswordProblem(const std::string& entered, const std::string& retyped);

} // namespace BackupForm

} // namespace kelvo
