/*
 * Keeps the rows of a drive chooser built from a drive source. Rebuild asks the source for drives,
 * drops the kinds whose option bits are set, formats each row's text and restores the selection by
 * mount point. Every change of options or case rebuilds at once, and SetDrive changes the
 * selection and calls OnChange.
 */
#include "app/DriveList.h"

#include <cctype>

namespace kelvo {

TEmiDriveList::TEmiDriveList(Source source) : source_(std::move(source)) {
    // Rows exist right after construction; with no earlier drive, nothing is selected.
    Rebuild();
}

void TEmiDriveList::SetOptions(unsigned options) {
    options_ = options;
    Rebuild();
}

void TEmiDriveList::SetTextCase(TTextCase textCase) {
    textCase_ = textCase;
    Rebuild();
}

bool TEmiDriveList::Hidden(DriveKind kind) const {
    switch (kind) {
    case DriveKind::Removable:
        return options_ & doNoFloppy;
    case DriveKind::Fixed:
        return options_ & doNoFixed;
    case DriveKind::Optical:
        return options_ & doNoCDROM;
    case DriveKind::Network:
        return options_ & doNoNetwork;
    case DriveKind::Ram:
        return options_ & doNoRAM;
    case DriveKind::Unknown:
        // doNoFree and doNoABDrives are tested by no kind here.
        return options_ & doNoTape;
    }
    return false;
}

std::string TEmiDriveList::RowText(const DriveInfo& drive) const {
    // Only the label changes case; mount points and device names are kept as they are.
    std::string label = drive.Label;
    for (char& c : label)
        c = static_cast<char>(textCase_ == TTextCase::tcUpperCase
                                  ? std::toupper(static_cast<unsigned char>(c))
                                  : std::tolower(static_cast<unsigned char>(c)));
    switch (drive.Kind) {
    case DriveKind::Fixed:
    case DriveKind::Optical:
    case DriveKind::Ram:
        return drive.MountPoint + ": [" + label + "]";
    case DriveKind::Network:
        // For example, a network mount "/n" with device "srv:/x" shows "/n: srv:/x", and without a
        // device "/n: [label]". Removable and unknown drives show the mount point and ':' only.
        return drive.MountPoint + ": " + (drive.Device.empty() ? "[" + label + "]" : drive.Device);
    default:
        return drive.MountPoint + ":";
    }
}

void TEmiDriveList::Rebuild() {
    // Read before rows_ is cleared, because Drive() indexes rows_.
    const std::string previous = Drive();
    rows_.clear();
    for (const DriveInfo& drive : source_()) {
        if (Hidden(drive.Kind))
            continue;
        TDriveInfos info{drive.Kind, drive.Label,
                         drive.Kind == DriveKind::Network ? drive.Device : std::string()};
        rows_.push_back({RowText(drive), drive.MountPoint, std::move(info)});
    }
    selected_.reset();
    // There is no break, so if two rows share a mount point the last one is selected, while
    // SetDrive picks the first.
    for (size_t i = 0; i < rows_.size() && !previous.empty(); ++i)
        if (rows_[i].MountPoint == previous)
            selected_ = i;
}

void TEmiDriveList::SetDrive(const std::string& mountPoint) {
    selected_.reset();
    // An unknown mount point falls back to row 0. OnChange fires even when the selection did not
    // change or was cleared.
    if (!mountPoint.empty() && !rows_.empty()) {
        selected_ = 0;
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].MountPoint == mountPoint) {
                selected_ = i;
                break;
            }
    }
    if (OnChange)
        OnChange(Drive());
}

std::string TEmiDriveList::Drive() const {
    return selected_ ? rows_[*selected_].MountPoint : std::string();
}

} // namespace kelvo
