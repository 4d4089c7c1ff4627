/*
 * Tests the special items: mail and contact data located through registry values, %...%
 * placeholders and profile files, then collected into a package, applied back and cleaned up.
 * SpecialPlaces bundles the store with the profile, application-data and programs folders that the
 * look-ups search. Each test fills a temporary folder to look like an installed program and runs
 * CollectSpecial on a TFis item. It then removes the originals and checks that ApplySpecial
 * restores exactly what was collected. Finally CleanupSpecial deletes the package, except for the
 * contact-list case, which keeps it.
 */
#include "sources/SpecialItems.h"
#include "files/FD.h"
#include "files/zip/ZipReader.h"
#include "platform/posix/FileRegistryStore.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace kelvo;

namespace {

constexpr RegRoot kUser = RegRoot::CurrentUser;

class SpecialItemsTest : public ::testing::Test {
protected:
    std::string folder = test::MakeTempFolder("special");
    FileRegistryStore store{folder + "/user", folder + "/system"};
    SpecialPlaces places{&store, folder + "/profile", folder + "/appdata", folder + "/programs"};
    std::string package = folder + "/package.emails";

    // Creates the parent folders with mkdir -p before writing, because the look-ups expect deep
    // folder trees.
    static void Make(const std::string& path, const std::string& content) {
        const size_t slash = path.rfind('/');
        test::RunProcess({"/bin/mkdir", "-p", path.substr(0, slash)});
        test::WriteFile(path, content);
    }
    // Sorted member names of the zip package, so the tests do not depend on the order inside the
    // archive.
    std::vector<std::string> Members() {
        std::vector<std::string> names;
        const ZipReader reader(package);
        for (const ZipMember& member : reader.Members())
            names.push_back(member.Name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The key path levels of a folder, as the Eudora look-up walks them.
    void EudoraKeys(const std::string& path) {
        std::string key = "Software\\Qualcomm\\Eudora";
        // The leading slash is dropped so getline yields A and B; for "/A/B" the keys ...\A and
        // then ...\A\B are created below the base key.
        std::stringstream parts(path.substr(1));
        for (std::string part; std::getline(parts, part, '/');)
            store.CreateKey(kUser, key += "\\" + part);
    }
};

} // namespace

TEST_F(SpecialItemsTest, LookUpsFollowTheRegistryTheEnvironmentAndTheProfileFiles) {
    store.WriteValueCreatingKey(kUser,
                                "Identities\\{ID}\\Software\\Microsoft\\Outlook Express\\5.0",
                                RegValue::Text("Store Root", "%userPROFILE%/Local/OE"));
    // The placeholder is matched regardless of case (%userPROFILE% here, %UserProfile% later) and
    // is replaced by the profile folder.
    EXPECT_EQ(OeStoreFolder(places, "{ID}"), folder + "/profile/Local/OE");
    // An unknown identity gives an empty folder.
    EXPECT_EQ(OeStoreFolder(places, "{other}"), "");

    EudoraKeys("/A/B");
    const EudoraFolders eudora = FindEudora(places);
    // The deepest key gives the folder and its parent gives the base, both with trailing slashes.
    EXPECT_EQ(eudora.Folder, "/A/B/");
    EXPECT_EQ(eudora.Base, "/A/");

    // A profile file that names no profile: the look-up returns empty, and collecting then yields
    // an empty package.
    Make(folder + "/appdata/Mozilla/Registry.dat", std::string("no profile here\0", 16));
    EXPECT_EQ(MozillaProfile(places, true), "");
    TFis item(1);
    item.Special = kMozillaMessages;
    CollectSpecial(item, package, places);
    EXPECT_TRUE(Members().empty()) << "an empty package";

    Make(folder + "/programs/ICQ/Contact List/small.clb", std::string(10, 'a'));
    Make(folder + "/programs/ICQ/Contact List/large.clb", std::string(20, 'b'));
    Make(folder + "/programs/ICQ/Contact List/other.txt", std::string(30, 'c'));
    // The largest .clb file is chosen; other.txt is larger still but has another extension.
    EXPECT_EQ(IcqContactList(places), folder + "/programs/ICQ/Contact List/large.clb");
}

TEST_F(SpecialItemsTest, ARegistryKeyTravelsAsItsExportAndTheItemTakesThePackagesFacts) {
    store.WriteValueCreatingKey(kUser, "Software\\Mail", RegValue::Text("Server", "imap"));
    TFis item(1);
    item.Special = kSpecialRegistryKey;
    item.Info = "HKEY_CURRENT_USER\\Software\\Mail";
    ASSERT_TRUE(CollectSpecial(item, package, places));
    const std::string text = test::ReadFile(package);
    // A registry key travels as a REGEDIT4 export with CRLF line ends, written as the package
    // itself rather than as a zip.
    EXPECT_EQ(text,
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Mail]\r\n\"Server\"=\"imap\"\r\n");
    // FSize and FCrc describe the package file; FCrc is the zlib CRC-32 of its bytes.
    EXPECT_EQ(item.FSize, static_cast<int64_t>(text.size()));
    EXPECT_EQ(item.FCrc, crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    // The value is changed after collecting, so reading "imap" again proves that applying restored
    // the collected value.
    store.SetValue(kUser, "Software\\Mail", RegValue::Text("Server", "pop"));
    ASSERT_TRUE(ApplySpecial(item, package, places));
    EXPECT_EQ(store.ReadText(kUser, "Software\\Mail", "Server"), "imap");
    CleanupSpecial(item, package);
    EXPECT_FALSE(test::Exists(package));
}

TEST_F(SpecialItemsTest, EveryPackageBringsItsFilesBackToWhereTheyWereCollected) {
    const std::string oe = folder + "/profile/OE", wab = folder + "/book/ann.wab";
    store.WriteValueCreatingKey(kUser,
                                "Identities\\{ID}\\Software\\Microsoft\\Outlook Express\\5.0",
                                RegValue::Text("Store Root", "%UserProfile%/OE"));
    store.WriteValueCreatingKey(kUser, "Software\\Microsoft\\WAB\\WAB4\\Wab File Name",
                                RegValue::Text("", wab));
    const std::string eudora = folder + "/Eudora";
    EudoraKeys(eudora);
    const std::string profile = folder + "/appdata/Profiles/ann.default";
    Make(folder + "/appdata/Mozilla/Registry.dat",
         std::string("xx Application Data/Profiles/ann.default\0yy", 44));
    // Each case lists the files an item kind must collect and restore, and the files next to them
    // that it must leave out: one kind takes a hidden file but not a subfolder, and the message
    // and filter kinds of one profile split its files.
    struct Case {
        int kind;
        std::string info, info1;
        std::vector<std::string> files; // collected
        std::vector<std::string> left;  // not collected
    } cases[] = {
        {kOeMessages, "Ann", "{ID}", {oe + "/Inbox.dbx", oe + "/.hidden", wab}, {oe + "/Sub/deep"}},
        {kOutlookDataFile, folder + "/pst/mail.pst", "Mails", {folder + "/pst/mail.pst"}, {}},
        {kEudoraMessages,
         "",
         "Eudora",
         {eudora + "/NNdbase.toc", eudora + "/In.mbx", eudora + "/Old.fol/x.mbx"},
         {eudora + "/notes.txt"}},
        {kEudoraFilters, "", "Eudora", {eudora + "/Filters.pce", eudora + "/Filters/f1"}, {}},
        {kMozillaMessages,
         "",
         "Mozilla",
         {profile + "/abook.mab", profile + "/Mail/pop/Inbox"},
         {profile + "/Mail/pop/rules.dat"}},
        {kMozillaFilters,
         "",
         "Mozilla",
         {profile + "/Mail/pop/rules.dat"},
         {profile + "/Mail/pop/Inbox"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (const std::string& path : c.files)
            Make(path, "data of " + path);
        for (const std::string& path : c.left)
            Make(path, "left");
        TFis item(1);
        item.Special = c.kind;
        item.Info = c.info;
        item.Info1 = c.info1;
        ASSERT_TRUE(CollectSpecial(item, package, places));
        // The member count equals the number of expected files, so none of the left files were
        // packed.
        EXPECT_EQ(Members().size(), c.files.size());
        // Both the collected and the left files are deleted before applying, so only the package
        // can bring files back, and the left ones must stay gone.
        for (const std::string& path : c.files)
            ::unlink(path.c_str());
        for (const std::string& path : c.left)
            ::unlink(path.c_str());
        ASSERT_TRUE(ApplySpecial(item, package, places));
        for (const std::string& path : c.files)
            EXPECT_EQ(test::ReadFile(path), "data of " + path);
        for (const std::string& path : c.left)
            EXPECT_FALSE(test::Exists(path)) << path;
        CleanupSpecial(item, package);
        EXPECT_FALSE(test::Exists(package));
    }
}

TEST_F(SpecialItemsTest, AContactListRestoreReplacesItsWholeFolderAndKeepsThePackage) {
    const std::string list = folder + "/programs/ICQ/Contact List/";
    Make(list + "mine.clb", "contacts");
    TFis item(1);
    item.Special = kIcqContactList;
    ASSERT_TRUE(CollectSpecial(item, package, places));
    // Collecting records the list file it found in Info.
    EXPECT_EQ(item.Info, list + "mine.clb");
    test::WriteFile(list + "mine.clb", "changed");
    // A changed file and a new one appear after collecting.
    test::WriteFile(list + "new.clb", "not in the backup");
    ASSERT_TRUE(ApplySpecial(item, package, places));
    // Applying replaces the whole folder, so the new file is gone as well, not only the changed
    // one overwritten.
    EXPECT_EQ(test::ListFolder(list), std::vector<std::string>{"mine.clb"});
    EXPECT_EQ(test::ReadFile(list + "mine.clb"), "contacts");
    CleanupSpecial(item, package);
    // Unlike the other kinds, cleanup leaves this package in place.
    EXPECT_TRUE(test::Exists(package));
}
