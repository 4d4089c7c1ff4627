/*
 * Checks the drive list built from a function that returns the mounted drives. Row texts depend on
 * each drive's kind and on the text case, and option flags hide kinds of drives. SetDrive chooses
 * the selected row and reports the resulting drive through OnChange. Drives supplies one drive of
 * each kind, so each rule shows in its own row.
 */
#include "app/DriveList.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

std::vector<DriveInfo> Drives() {
    auto drive = [](std::string at, DriveKind kind, std::string label, std::string device = {}) {
        DriveInfo info;
        info.MountPoint = std::move(at);
        info.Kind = kind;
        info.Label = std::move(label);
        info.Device = std::move(device);
        return info;
    };
    return {drive("/", DriveKind::Fixed, "System"),
            drive("/media/ann/STICK", DriveKind::Removable, "Stick"),
            drive("/media/ann/DVD", DriveKind::Optical, "Photos 2026"),
            drive("/srv/share", DriveKind::Network, "", "//server/share"),
            drive("/run", DriveKind::Ram, ""),
            drive("/mnt/odd", DriveKind::Unknown, "")};
}

std::vector<std::string> Texts(const TEmiDriveList& list) {
    std::vector<std::string> texts;
    for (const TDriveRow& row : list.Rows())
        texts.push_back(row.Text);
    return texts;
}

} // namespace

TEST(DriveListTest, RowsShowLabelsOrNetworkNamesAndTheOptionsHideKinds) {
    TEmiDriveList list(Drives);
    // Fixed and optical drives show their label in brackets, lower-cased by default; the network
    // drive shows its device; the RAM drive shows empty brackets; the removable and unknown drives
    // end at the colon.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{
                               "/: [system]", "/media/ann/STICK:", "/media/ann/DVD: [photos 2026]",
                               "/srv/share: //server/share", "/run: []", "/mnt/odd:"}));
    list.SetTextCase(TTextCase::tcUpperCase);
    EXPECT_EQ(list.Rows()[0].Text, "/: [SYSTEM]");
    // Under these flags, the drive of unknown kind is hidden as well as the kinds named.
    list.SetOptions(doNoFixed | doNoNetwork | doNoRAM | doNoTape);
    EXPECT_EQ(Texts(list),
              (std::vector<std::string>{"/media/ann/STICK:", "/media/ann/DVD: [PHOTOS 2026]"}));
    // Each row keeps its drive's DriveInfo, so the second row left is the optical one.
    EXPECT_EQ(list.Rows()[1].Info.Kind, DriveKind::Optical);
}

TEST(DriveListTest, SetDriveSelectsItsRowTheFirstOrNothing) {
    TEmiDriveList list(Drives);
    std::vector<std::string> told;
    list.OnChange = [&](const std::string& drive) { told.push_back(drive); };
    list.SetDrive("/media/ann/DVD");
    EXPECT_EQ(list.Selected(), 2u);
    // Hiding fixed drives shifts the rows, but the selection follows its drive rather than its
    // index.
    list.SetOptions(doNoFixed); // the selection stays with its drive
    EXPECT_EQ(list.Drive(), "/media/ann/DVD");
    // An unknown drive selects the first row, now the removable one; an empty name selects
    // nothing.
    list.SetDrive("/nowhere");
    EXPECT_EQ(list.Drive(), "/media/ann/STICK");
    list.SetDrive("");
    EXPECT_FALSE(list.Selected());
    list.SetOptions(doNoFloppy | doNoFixed | doNoCDROM | doNoNetwork | doNoRAM | doNoTape);
    EXPECT_TRUE(list.Rows().empty());
    // With every kind hidden there are no rows, so even a known drive selects nothing.
    list.SetDrive("/");
    EXPECT_FALSE(list.Selected());
    // OnChange fires once for each SetDrive call, with the drive actually chosen, and not for
    // SetOptions.
    EXPECT_EQ(told, (std::vector<std::string>{"/media/ann/DVD", "/media/ann/STICK", "", ""}));
}
