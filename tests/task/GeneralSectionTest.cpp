/*
 * Exercises GeneralSection, which moves a TmGeneral model to and from the children of a GENERAL
 * XML element, and the version comparison that decides how dates are read. Write emits a fixed
 * sequence of kChildCount children, some with attributes, and Read assigns children back to fields
 * by position rather than by name. Tests either start from a written default model and edit single
 * children or attributes by index, or build an element by hand through TXMLParser. They then check
 * what reaches the model. The indices used below follow the written order listed in the first
 * test.
 */
#include "task/GeneralSection.h"
#include "util/TaskFileFormats.h"
#include "task/TaskFileVersion.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// A GENERAL element with the given children, each "name" or "name=value".
TXMLNodePtr General(const std::vector<std::pair<std::string, std::string>>& children) {
    auto general = std::make_shared<TXMLNode>("GENERAL");
    for (const auto& [name, value] : children)
        TXMLParser::AddChild(general.get(), name, value);
    return general;
}

// Starts from a default-constructed model, so any field Read does not reach keeps its default;
// several tests below rely on that.
TmGeneral Read(const TXMLNodePtr& general) {
    TmGeneral model;
    GeneralSection::Read(*general, model);
    return model;
}

// Forty-six children in file order, written from the defaults.
TXMLNodePtr Written(const TmGeneral& model, bool force = false) {
    auto general = std::make_shared<TXMLNode>("GENERAL");
    GeneralSection::Write(model, *general, force);
    return general;
}

} // namespace

// KBT_Version and WorkingNow are set on the model to show that Write does not take them from it.
TEST(GeneralSectionTest, WritesTheFortySixChildrenInOrderWithTheirAttributes) {
    TmGeneral model;
    model.Name = "Docs";
    model.WorkingNow = true;
    model.KBT_Version = "0.9";
    model.SOneTimeRunDate = 46000;
    model.SOneTimeRunTime = 0.75;
    model.OnErrorPlay = true;
    const TXMLNodePtr general = Written(model);
    // ASSERT stops the test here, so the indexed loop below never reads past the end.
    ASSERT_EQ(general->Children.size(), GeneralSection::kChildCount);
    const char* const names[] = {"Type",
                                 "Priority",
                                 "Enabled",
                                 "Name",
                                 "ArchiveFolderName",
                                 "Description",
                                 "Email",
                                 "NextRunTime",
                                 "LastRunTime",
                                 "SetCollision",
                                 "ItemCollision",
                                 "SyncType",
                                 "SyncCollision",
                                 "StartRunPath",
                                 "EndRunPath",
                                 "OnError-show",
                                 "OnWarning-show",
                                 "OnSummary-show",
                                 "SNotScheduled",
                                 "SOneTimeRun",
                                 "SWindowsStartup",
                                 "SWindowsShutDown",
                                 "SFolderChange",
                                 "SDays",
                                 "SDays_days",
                                 "SDays_when",
                                 "SDays_hour",
                                 "SWeeks",
                                 "SWeeks_days",
                                 "SWeeks_when",
                                 "SWeeks_hour",
                                 "SWork_days",
                                 "SRunMissed",
                                 "CreateDate",
                                 "WorkingNow",
                                 "FormatDisk",
                                 "Split",
                                 "MaxVolum",
                                 "Complementary",
                                 "EraseCD",
                                 "QuickErase",
                                 "EnabledScheduler",
                                 "KBT_Version",
                                 "TaskGUID",
                                 "ShutDown",
                                 "LogOff"};
    // Streaming i tags each failure with the position whose name differs.
    for (size_t i = 0; i < GeneralSection::kChildCount; ++i)
        EXPECT_EQ(general->Children[i]->Name, names[i]) << i;
    auto child = [&](size_t i) { return general->Children[i].get(); };
    // Joins every attribute as "name=value " in stored order, so the expected strings also pin the
    // attribute order.
    auto attrs = [&](size_t i) {
        std::string all;
        for (const TXMLNodeAttr& a : child(i)->Attributes)
            all += a.Name + "=" + a.Value.ToString() + " ";
        return all;
    };
    // Defaults from the model: both counts 0, and purge 3 at index 9.
    EXPECT_EQ(attrs(0), "bCount=0 rCount=0 ");
    EXPECT_EQ(attrs(9), "purge=3 ");
    EXPECT_EQ(attrs(13), "wait=false ");
    EXPECT_EQ(attrs(15), "play=true email=false ");
    // The one-time run date and time are written as raw serial numbers, 46000 and 0.75.
    EXPECT_EQ(attrs(19), "date=46000 time=0.75 ");
    EXPECT_EQ(child(0)->Value.ToString(), "1");
    EXPECT_EQ(child(2)->Value.ToString(), "true");
    EXPECT_EQ(child(3)->Value.ToString(), "Docs");
    EXPECT_EQ(child(34)->Value.ToString(), "false"); // WorkingNow is never stored true
    // Index 42 is KBT_Version: the model held "0.9", yet the written text is "1.0.1".
    EXPECT_EQ(child(42)->Value.ToString(), "1.0.1");
    // Index 41 is EnabledScheduler, true in a default model.
    EXPECT_EQ(child(41)->Value.ToString(), "true");
}

// Puts non-default values in many fields, including markup characters in Name, a number above 32
// bits in MaxVolum and a GUID, then reads them back through a written element.
TEST(GeneralSectionTest, RoundTripsEveryField) {
    TmGeneral model;
    model.Type = 0;
    model.bCount = 12;
    model.Name = "Mail & Docs <2026>";
    model.SetCollision = "stack";
    model.purge = 5;
    model.OnWarningShow = "Tray";
    model.OnSummaryEmail = true;
    model.SNotScheduled = false;
    model.SWeeks = true;
    model.SWeeks_days = 135;
    model.SWeeks_hour = 0.604166666666667;
    model.CreateDate = 46002.5;
    model.MaxVolum = 4700000000;
    model.QuickErase = false;
    model.EnabledScheduler = false;
    model.TaskGUID = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    model.LogOff = true;
    TmGeneral again = Read(Written(model));
    EXPECT_EQ(again.Type, 0);
    EXPECT_EQ(again.bCount, 12);
    EXPECT_EQ(again.Name, model.Name);
    EXPECT_EQ(again.SetCollision, "stack");
    EXPECT_EQ(again.purge, 5);
    EXPECT_EQ(again.OnWarningShow, "Tray");
    EXPECT_TRUE(again.OnSummaryEmail);
    EXPECT_FALSE(again.SNotScheduled);
    EXPECT_EQ(again.SWeeks_days, 135);
    // EXPECT_DOUBLE_EQ allows for rounding of the time fraction through its text form.
    EXPECT_DOUBLE_EQ(again.SWeeks_hour, 0.604166666666667);
    EXPECT_DOUBLE_EQ(again.CreateDate, 46002.5);
    EXPECT_EQ(again.MaxVolum, 4700000000);
    EXPECT_FALSE(again.QuickErase);
    EXPECT_FALSE(again.EnabledScheduler);
    // With force set, EnabledScheduler reads back true although the model holds false; without
    // force the false survives, as checked above.
    EXPECT_TRUE(Read(Written(model, true)).EnabledScheduler);
    EXPECT_EQ(again.TaskGUID, model.TaskGUID);
    EXPECT_TRUE(again.LogOff);
}

TEST(GeneralSectionTest, ReadsByPositionNotByName) {
    // Name and Priority swapped: the values land by position.
    TmGeneral model = Read(
        General({{"Type", "0"}, {"Name", "Docs"}, {"Enabled", "false"}, {"Priority", "High"}}));
    EXPECT_EQ(model.Type, 0);
    // The Name child sits at index 1, Priority's slot, so its text becomes Priority.
    EXPECT_EQ(model.Priority, "Docs");
    EXPECT_FALSE(model.Enabled);
    EXPECT_EQ(model.Name, "High");
    EXPECT_EQ(model.ArchiveFolderName, "default"); // fewer children: defaults stay
    // Only four children were given, so KBT_Version keeps the model default "1.0.1".
    EXPECT_EQ(model.KBT_Version, "1.0.1");
}

// Only the exact, case-sensitive word "true" sets a boolean; other capitalisations, a digit, "yes"
// and a leading space all give false. Type and Priority are filled so that Enabled sits at index
// 2.
TEST(GeneralSectionTest, BooleansAreTrueOnlyForTheExactWord) {
    for (const char* text : {"True", "TRUE", "1", "yes", " true"})
        EXPECT_FALSE(Read(General({{"Type", "1"}, {"Priority", "x"}, {"Enabled", text}})).Enabled)
            << text;
}

// The attribute is added in upper case yet fills bCount, while rCount, which is absent, keeps 0.
TEST(GeneralSectionTest, AttributesAreFoundIgnoringCaseAndOnlyWhenPresent) {
    TXMLNodePtr general = General({{"Type", "0"}});
    TXMLParser::AddAttribute(general->Children[0].get(), "BCOUNT", "7");
    TmGeneral model = Read(general);
    EXPECT_EQ(model.bCount, 7);
    EXPECT_EQ(model.rCount, 0);
}

// Starts from a valid written element and plants one bad attribute at index 9, so the error lands
// partway through the read.
TEST(GeneralSectionTest, AConversionErrorEndsReadingAndKeepsWhatWasRead) {
    TXMLNodePtr general = Written(TmGeneral{});
    general->Children[3]->Value = std::string("Docs");
    general->Children[5]->Value = std::string("kept");
    general->Children[9]->Value = std::string("stack");
    general->Children[9]->Attributes[0].Value = std::string("many"); // purge: not an integer
    general->Children[10]->Value = std::string("version");
    TmGeneral model;
    // Read throws TaskFileConversionError and leaves the model partly filled.
    EXPECT_THROW(GeneralSection::Read(*general, model), TaskFileConversionError);
    EXPECT_EQ(model.Name, "Docs");
    EXPECT_EQ(model.Description, "kept");
    EXPECT_EQ(model.SetCollision, "stack"); // the element's text came before its attribute
    // purge keeps its default 3, because the text that failed to convert is not stored.
    EXPECT_EQ(model.purge, 3);
    EXPECT_EQ(model.ItemCollision, "full"); // after the error: default
}

// Times are fractions of a day; Read drops any whole-day part they carry.
TEST(GeneralSectionTest, TimesKeepOnlyTheirFraction) {
    TXMLNodePtr general = Written(TmGeneral{});
    general->Children[19]->Attributes[1].Value = std::string("0.604166666666667");
    general->Children[26]->Value = std::string("38717.5");
    const TmGeneral model = Read(general);
    // 0.604166666666667 of a day is 14.5 hours, that is 14:30.
    EXPECT_EQ(DecodeDateTime(model.SOneTimeRunTime).hour, 14);
    EXPECT_EQ(DecodeDateTime(model.SOneTimeRunTime).minute, 30);
    // 38717.5 loses its whole days and leaves 0.5, which is noon.
    EXPECT_DOUBLE_EQ(model.SDays_hour, 0.5);
}

// UsesLegacyDateTexts, given the version text at index 42, decides whether text dates are
// accepted; for the other versions the same texts make Read throw.
TEST(GeneralSectionTest, OlderVersionsStoredDatesAndTimesAsText) {
    for (const char* version : {"1.0.0", "0.9.9", "1.0", "1.0.1", "1.1"}) {
        TXMLNodePtr general = Written(TmGeneral{});
        general->Children[42]->Value = std::string(version);
        general->Children[19]->Attributes[0].Value = std::string("12/31/2025"); // MM/dd fallback
        general->Children[19]->Attributes[1].Value = std::string("14:30");
        general->Children[26]->Value = std::string("07:15:30");
        // Index 30 is SWeeks_hour; in a legacy file this unreadable text reads as 0, as checked
        // below.
        general->Children[30]->Value = std::string("not a time");
        general->Children[33]->Value = std::string("05/02/2024");
        TmGeneral model;
        const bool legacy = UsesLegacyDateTexts(version);
        if (!legacy) {
            EXPECT_THROW(GeneralSection::Read(*general, model), TaskFileConversionError) << version;
            continue;
        }
        GeneralSection::Read(*general, model);
        // Read as day first, "12/31/2025" fails because 31 is no month, so the month-first
        // fallback yields 31 December.
        EXPECT_EQ(TaskFileFormats::FormatDate(model.SOneTimeRunDate), "31/12/2025") << version;
        EXPECT_EQ(TaskFileFormats::FormatLongTime(model.SOneTimeRunTime), "14:30:00");
        EXPECT_EQ(TaskFileFormats::FormatLongTime(model.SDays_hour), "07:15:30");
        EXPECT_EQ(model.SWeeks_hour, 0);
        EXPECT_EQ(TaskFileFormats::FormatDate(model.CreateDate), "05/02/2024"); // dd/MM first
    }
}

// Fills children 0 to 9 by hand so that the SetCollision element with nested children sits at
// index 9.
TEST(GeneralSectionTest, LegacyStackChildrenAreReadButNeverWritten) {
    TXMLNodePtr general = General({{"Type", "1"}});
    for (int i = 1; i < 9; ++i) // children 1 to 8
        TXMLParser::AddChild(general.get(), "x", "");
    TXMLNode* collision = TXMLParser::AddChild(general.get(), "SetCollision", "stack");
    // Only nested children named "stack" are collected, in order, into legacyStacks; "other" is
    // skipped.
    TXMLParser::AddChild(collision, "stack", "Docs 1");
    TXMLParser::AddChild(collision, "other", "ignored");
    TXMLParser::AddChild(collision, "stack", "Docs 2");
    general->Children[1]->Value = std::string("Normal");
    const TmGeneral model = Read(general);
    EXPECT_EQ(model.legacyStacks, (std::vector<std::string>{"Docs 1", "Docs 2"}));
    // Write puts no nested children under SetCollision, so the collected stacks are not saved
    // back.
    EXPECT_TRUE(Written(model)->Children[9]->Children.empty());
}

// Versions are split on dots and compared as numbers, part by part.
TEST(TaskFileVersionTest, ComparesPartByPartAsNumbers) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"1.0.1", "1.0.1", 0},  {"1.0", "1.0.0", 0}, {"1.0.0", "1.0.1", -1},
        {"0.9.9", "1.0.1", -1}, {"1.1", "1.0.1", 1}, {"1.0.10", "1.0.9", 1},
        {"", "0", 0},           {"2.x", "2.0", 0},   {"1.0.1.1", "1.0.1", 1}};
    // From the cases: a missing part counts as 0, so "1.0" equals "1.0.0" and "" equals "0"; a
    // non-numeric part such as "x" also compares as 0; "1.0.10" beats "1.0.9" because 10 > 9 as
    // numbers.
    for (const auto& [a, b, expected] : cases)
        EXPECT_EQ(CompareVersions(a, b), expected) << a << " vs " << b;
}
