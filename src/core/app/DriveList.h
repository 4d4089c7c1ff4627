#pragma once

#include "platform/Drives.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// Flags that each hide a kind of drive from the list.
enum TDriveOption : unsigned {
    doNoFloppy = 1,     // removable drives
    doNoFixed = 2,      // fixed disks
    doNoCDROM = 4,      // CD/DVD drives
    doNoNetwork = 8,    // network drives
    doNoRAM = 16,       // RAM disks
    doNoFree = 32,      // unassigned letters: mount points are never unassigned
    doNoTape = 64,      // drives of unknown kind
    doNoABDrives = 128, // the letters A and B: mount points have none
};

enum class TTextCase { tcLowerCase, tcUpperCase };

// What a row knows of its drive.
struct TDriveInfos {
    DriveKind Kind = DriveKind::Unknown;
    std::string Label, NetworkName;
};

struct TDriveRow {
    std::string Text;
    std::string MountPoint; // plays the role of the drive letter
    TDriveInfos Info;
};

// The rows of the drive list the task editor chooses a removable disk or the
// CD/DVD writer from, without the widget: each mounted drive whose kind the
// options do not hide, with its label or network name.
class TEmiDriveList {
public:
    using Source = std::function<std::vector<DriveInfo>()>;
    explicit TEmiDriveList(Source source = MountedDrives);

    unsigned Options() const { return options_; }
    void SetOptions(unsigned options);
    // The case of labels; mount points are paths and keep theirs.
    void SetTextCase(TTextCase textCase);

    // Lists the drives again, keeping the selection where the drive is still there.
    void Rebuild();
    const std::vector<TDriveRow>& Rows() const { return rows_; }

    // Selects the row of the mount point, else the first row; an empty text
    // clears the selection. Tells the owner.
    void SetDrive(const std::string& mountPoint);
    std::optional<size_t> Selected() const { return selected_; }
    std::string Drive() const;
    std::function<void(const std::string& mountPoint)> OnChange;

private:
    bool Hidden(DriveKind kind) const;
    std::string RowText(const DriveInfo& drive) const;

    Source source_;
    unsigned options_ = 0;
    TTextCase textCase_ = TTextCase::tcLowerCase;
    std::vector<TDriveRow> rows_;
    std::optional<size_t> selected_;
};

} // namespace kelvo
