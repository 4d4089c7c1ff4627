/*
 * Checks the pure helpers of the sync task editor: page validation together with the field to
 * focus, the duplicate-name check, the days field parser, and the way choices and folder fields
 * are written into a KBT task. Each test builds its own task in a fresh temporary folder, so no
 * state carries over between tests. Most messages are compared through Msg, so the tests follow
 * the message table rather than fixed wording.
 */
#include "sync/SyncEditor.h"

#include "log/MessageTable.h"
#include "schedule/ScheduleSettings.h"
#include "support/TestEnvironment.h"
#include "task/KBT.h"

#include <gtest/gtest.h>

using namespace kelvo;

TEST(SyncEditorTest, PagesAreCheckedInOrderWithTheFieldToFocus) {
    // A LAN folder field that still holds this label counts as unchosen, as the row expecting
    // _ChooseLanFolder shows.
    const std::string lan = Msg("_MyNetworkPlaces");
    // The Fields are name, second-folder kind, host, LAN folder and local folder. In these rows
    // kind 1 needs the local folder, kind 2 the LAN folder and kind 3 the host.
    const struct {
        int page;
        SyncEditor::Fields fields;
        std::string message, field; // empty: passes
    } cases[] = {
        {0, {"", 1, "", "", "/x"}, "_EnterTaskName", "name"},
        {0, {"default", 1, "", "", ""}, "_TaskNameNotDefault", "name"},
        {0, {"Default", 1, "", "", ""}, "", ""},
        {1, {"T", 3, "", "", ""}, "_ReEnterHost", "host"},
        {1, {"T", 3, "h", "", ""}, "", ""},
        {1, {"T", 2, "", lan, ""}, "_ChooseLanFolder", "lanFolder"},
        {1, {"T", 2, "", "/mnt/share", ""}, "", ""},
        {1, {"T", 1, "", "", ""}, "_ChooseFolder", "localFolder"},
        {2, {"", 1, "", "", ""}, "", ""},
    };
    // Only the given page is checked: page 0 fails on its name even with a local folder set, and
    // page 2 passes with everything empty. "default" is refused while "Default" passes, so the
    // reserved-name check is case-sensitive.
    for (const auto& row : cases) {
        const auto problem = SyncEditor::ValidatePage(row.page, row.fields);
        SCOPED_TRACE(std::to_string(row.page) + " " + row.fields.Name + " " + row.message);
        if (row.message.empty()) {
            EXPECT_FALSE(problem);
        } else {
            // ASSERT ends this test before problem would be read when it holds nothing.
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->Message, Msg(row.message));
            EXPECT_EQ(problem->Field, row.field);
        }
    }
    const std::vector<std::string> names = {"Docs", "Photos"};
    // Passing the task's current name lets it keep that name. The comparison is case-sensitive, so
    // "docs" does not clash with "Docs". A real clash sends the user back to the general page.
    EXPECT_FALSE(SyncEditor::CheckDuplicateName("Docs", names, "Docs")) << "its own name";
    EXPECT_FALSE(SyncEditor::CheckDuplicateName("docs", names, std::nullopt)) << "case counts";
    const auto clash = SyncEditor::CheckDuplicateName("Photos", names, "Docs");
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->Message, Msg("_CantHave2TaskWithSameName"));
    EXPECT_EQ(clash->Page, SyncEditor::kGeneral);
}

TEST(SyncEditorTest, TheDaysFieldTakesZeroToNinetyNine) {
    const struct {
        const char* text;
        std::optional<int64_t> days;
    } cases[] = {{"0", 0},
                 {"99", 99},
                 {"7", 7},
                 {"007", 7},
                 {"100", std::nullopt},
                 {"1a", std::nullopt},
                 {"", std::nullopt},
                 {"-1", std::nullopt},
                 {"99999999999999999999", std::nullopt}};
    // Only digit strings from 0 to 99 are accepted, and leading zeros are allowed ("007" gives 7).
    // A sign, a letter, an empty field, 100, and a number too large for 64 bits all give nullopt.
    for (const auto& row : cases)
        EXPECT_EQ(ParseDaysField(row.text), row.days) << row.text;
    EXPECT_EQ(DaysFieldError(), "You must enter a numeric value between 0 and 99");
}

TEST(SyncEditorTest, TheSecondFolderKindAndItsFieldsWriteTheTask) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    const std::string folder = test::MakeTempFolder("second");
    KBT task(tasks, "Mirror");
    task.FGeneral.SyncType = "";
    task.FGeneral.SyncCollision = "other";
    // SettleChoices replaces values it does not know: an empty sync type becomes "first" and the
    // collision rule "other" becomes "version".
    SyncEditor::SettleChoices(task.FGeneral);
    EXPECT_EQ(task.FGeneral.SyncType, "first");
    EXPECT_EQ(task.FGeneral.SyncCollision, "version");
    // The collision choice shows for "mirror" but not for "first".
    EXPECT_FALSE(SyncEditor::ShowsCollision("first"));
    EXPECT_TRUE(SyncEditor::ShowsCollision("mirror"));

    // One trailing slash is dropped before the folder is stored. A folder that does not exist
    // gives false and keeps the previous folder.
    EXPECT_TRUE(SyncEditor::StoreFolderField(task, folder + "/"));
    EXPECT_EQ(task.FDestination.Folder.FullName(), folder) << "one trailing separator dropped";
    EXPECT_FALSE(SyncEditor::StoreFolderField(task, folder + "/missing"));
    EXPECT_EQ(task.FDestination.Folder.FullName(), folder) << "a folder that is not there";

    // ChooseKind gives nullopt when the kind stays the same and when it switches to FTP. Otherwise
    // it gives the text the folder field should now show: the network label for kind 2 and the
    // given path for kind 1.
    task.FDestination.rb = 1;
    EXPECT_EQ(SyncEditor::ChooseKind(task, 1, "/backup"), std::nullopt) << "the same kind";
    EXPECT_EQ(SyncEditor::ChooseKind(task, 2, "/backup"), Msg("_MyNetworkPlaces"));
    SyncEditor::SetLanUser(task, "ann");
    task.FDestination.Folder.Endpoint.Password = "pw";
    EXPECT_EQ(task.FDestination.Folder.Endpoint.Kind, 2);
    // Turning protection off clears the user name and password, and also moves the endpoint kind
    // from 2 back to 1.
    SyncEditor::SetLanProtected(task, false);
    EXPECT_EQ(task.FDestination.Folder.Endpoint.UserName, "");
    EXPECT_EQ(task.FDestination.Folder.Endpoint.Password, "") << "no credentials left behind";
    EXPECT_EQ(task.FDestination.Folder.Endpoint.Kind, 1);
    // Switching to FTP creates an empty connection, so the host field starts blank, and rb follows
    // the chosen kind.
    EXPECT_EQ(SyncEditor::ChooseKind(task, 3, "/backup"), std::nullopt);
    ASSERT_TRUE(task.FDestination.Folder.Endpoint.Ftp);
    EXPECT_EQ(task.FDestination.Folder.Endpoint.Ftp->Host, "");
    EXPECT_EQ(task.FDestination.rb, 3);
    EXPECT_EQ(SyncEditor::ChooseKind(task, 1, "/backup"), "/backup");
    EXPECT_EQ(task.FDestination.Folder.Endpoint.Kind, 1);
}

TEST(SyncEditorTest, TheFirstFolderReplacesTheSourceFoldersWithoutMasksOfItsOwn) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    const std::string first = test::MakeTempFolder("first");
    const std::string other = test::MakeTempFolder("other");
    KBT task(tasks, "Mirror");
    task.FSource.InclusionMask = "*.doc";
    // Setting the folder twice leaves one source folder, so the second call replaces the first
    // folder rather than adding to it.
    ASSERT_TRUE(SyncEditor::SetFirstFolder(task, other));
    ASSERT_TRUE(SyncEditor::SetFirstFolder(task, first));
    ASSERT_EQ(task.FSource.Folders.size(), 1u);
    EXPECT_EQ(SyncEditor::FirstFolder(task), first);
    // The inclusion mask stays on the task and is not copied onto the folder, which gets no masks
    // of its own.
    EXPECT_EQ(task.FSource.Folders[0]->FInclusionMasks, "") << "the task's masks apply";
    // An empty path, a missing folder and a relative path are all refused, and each refusal leaves
    // the stored first folder unchanged.
    for (const std::string& refused : {std::string(), first + "/missing", std::string("rel")})
        EXPECT_FALSE(SyncEditor::SetFirstFolder(task, refused)) << refused;
    EXPECT_EQ(SyncEditor::FirstFolder(task), first);
}

TEST(SyncEditorTest, ShowListsAndPrioritiesMapTheirValues) {
    const struct {
        const char* value;
        int entry;
        const char* stored;
    } shows[] = {{"", 0, ""}, {"Tray", 1, "Tray"}, {"Popup", 2, "Popup"}, {"Loud", 0, ""}};
    for (const auto& c : shows) {
        EXPECT_EQ(SyncEditor::ShowEntryOf(c.value), c.entry) << c.value;
        EXPECT_EQ(SyncEditor::ShowValueOf(c.entry), c.stored) << c.value;
    }
    EXPECT_EQ(SyncEditor::ShowEntries()[2], "Show Popup Window");
    // High maps to entry 2, and any value the list does not know maps to entry 1.
    EXPECT_EQ(SyncEditor::PriorityEntryOf("High"), 2);
    EXPECT_EQ(SyncEditor::PriorityEntryOf("urgent"), 1) << "another value shows Normal";
}
