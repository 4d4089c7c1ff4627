/*
 * Checks the news announcements: building a tree from an XML document against the highest id
 * already seen, deciding whether a pop-up is due and saving that state, forming the request
 * address, and fetching through a local HTTP server. The shared document nests one item under
 * another, hides one item's date, holds a pop-up-only item with a child, and ends with a second
 * pop-up.
 */
#include "app/Announcements.h"
#include "support/HttpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Item 6 is pop-up-only. The expectations show that it and its child 9 are left out of the roots,
// while 6 still counts toward Highest and becomes the pop-up candidate.
const char* const kDocument =
    "<?xml version=\"1.0\"?>\n<news>\n"
    "  <item id=\"3\" msg=\"Version 1.1\" date=\"01/12/2026\" url=\"http://example.org/1.1\">\n"
    "    <item id=\"5\" msg=\"What is new\" date=\"02/12/2026\"/>\n"
    "  </item>\n"
    "  <item id=\"4\" msg=\"Quiet date\" date=\"03/12/2026\" hidedate=\"1\"/>\n"
    "  <item id=\"6\" msg=\"Only a pop-up\" popup=\"1\" onlypopup=\"1\" "
    "url=\"http://example.org/p\">\n"
    "    <item id=\"9\" msg=\"Inside the pop-up\"/>\n"
    "  </item>\n"
    "  <item id=\"7\" msg=\"Second pop-up\" popup=\"1\"/>\n"
    "</news>\n";

// Flattens a tree into lines, indenting each level by two spaces and tagging New and Marked, so
// that a whole tree is compared in one expectation.
std::vector<std::string> Captions(const std::vector<Announcement>& nodes) {
    std::vector<std::string> captions;
    for (const Announcement& node : nodes) {
        captions.push_back(node.Caption + (node.New ? " (bold)" : "") +
                           (node.Marked ? " (marked)" : ""));
        for (const std::string& below : Captions(node.Children))
            captions.push_back("  " + below);
    }
    return captions;
}

} // namespace

TEST(AnnouncementsTest, TheTreeMarksWhatIsNewSinceTheHighestIdSeen) {
    // A first start: everything is new.
    AnnouncementTree tree = BuildAnnouncementTree(kDocument, -1);
    EXPECT_EQ(Captions(tree.Roots),
              (std::vector<std::string>{
                  "NEW! - Version 1.1 (bold) (marked)", "  NEW! - What is new (bold) (marked)",
                  "NEW! - Quiet date (bold) (marked)", "NEW! - Second pop-up (bold) (marked)"}));
    EXPECT_TRUE(tree.AnyNew);
    EXPECT_EQ(tree.Highest, 7) << "the pop-up-only one counts, what it holds is skipped";
    ASSERT_TRUE(tree.Candidate);
    EXPECT_EQ(tree.Candidate->Id, 6) << "the first marked for the pop-up";
    EXPECT_EQ(tree.Candidate->Url, "http://example.org/p");
    EXPECT_EQ(tree.Roots[0].Url, "http://example.org/1.1");
    // Seen up to 4: dates where shown, the parent of a new one marked only.
    tree = BuildAnnouncementTree(kDocument, 4);
    EXPECT_EQ(Captions(tree.Roots),
              (std::vector<std::string>{"01/12/2026 - Version 1.1 (marked)",
                                        "  NEW! - What is new (bold) (marked)", "Quiet date",
                                        "NEW! - Second pop-up (bold) (marked)"}));
    // Nothing new: nothing marked.
    tree = BuildAnnouncementTree(kDocument, 7);
    EXPECT_FALSE(tree.AnyNew);
    // Both unparseable and truncated documents give no roots.
    EXPECT_TRUE(BuildAnnouncementTree("not xml at all", -1).Roots.empty());
    EXPECT_TRUE(BuildAnnouncementTree("<news><item id=\"5\" msg=\"cut", -1).Roots.empty());
    // Only web addresses open: never a file or another scheme.
    tree = BuildAnnouncementTree("<news><item id=\"1\" msg=\"a\" url=\"file:///etc/passwd\"/>"
                                 "<item id=\"2\" msg=\"b\" url=\"HTTPS://example.org\"/>"
                                 "<item id=\"3\" msg=\"c\" url=\"javascript:x\" popup=\"1\"/>"
                                 "</news>",
                                 -1);
    ASSERT_EQ(tree.Roots.size(), 3u);
    EXPECT_EQ(tree.Roots[0].Url, "");
    EXPECT_EQ(tree.Roots[1].Url, "HTTPS://example.org");
    EXPECT_EQ(tree.Candidate->Url, "");
}

TEST(AnnouncementsTest, APopupOpensOnceAndTheStateKeepsTheHighestId) {
    const AnnouncementTree tree = BuildAnnouncementTree(kDocument, -1);
    AnnouncementState state;
    EXPECT_TRUE(PopupDue(state, tree));
    // The state text is the highest id, a CRLF, then the shown pop-ups, each preceded by a pipe,
    // and another CRLF; 6 is added here because it was due.
    EXPECT_EQ(AnnouncementStateText(state, tree), "7\r\n|6\r\n");
    // With 6 already among the shown pop-ups, none is due, and the stored 9 stays above the tree's
    // 7.
    state = {9, "|16|6"};
    EXPECT_FALSE(PopupDue(state, tree));
    EXPECT_EQ(AnnouncementStateText(state, tree), "9\r\n|16|6\r\n") << "a higher id seen stays";
    state = {7, "|16"};
    EXPECT_TRUE(PopupDue(state, tree)) << "|16 is no mark of 6... nor of 1";
    const std::string folder = test::MakeTempFolder("news") + "/";
    test::WriteFile(folder + kNewsState, "12\r\n|3|6\r\n");
    const AnnouncementState read = ReadAnnouncementState(folder + kNewsState);
    EXPECT_EQ(read.HighestSeen, 12);
    EXPECT_EQ(read.ShownPopups, "|3|6");
    // A missing state file reads as -1, the same as a first start.
    EXPECT_EQ(ReadAnnouncementState(folder + "none").HighestSeen, -1);
}

TEST(AnnouncementsTest, TheRequestCarriesTheProductAndAnEmptyAddressMakesNone) {
    // The product parameters follow a "?" when the address has no query, or an "&" when it already
    // has one; an address already ending in "?" gets no second one.
    EXPECT_EQ(NewsRequestUrl("https://news.example/dm.php?"),
              "https://news.example/dm.php?ProductID=3&Lang=EN&Ver=1.0.3");
    EXPECT_EQ(NewsRequestUrl("http://h/news.xml"),
              "http://h/news.xml?ProductID=3&Lang=EN&Ver=1.0.3");
    EXPECT_EQ(NewsRequestUrl("http://h/n?x=1"), "http://h/n?x=1&ProductID=3&Lang=EN&Ver=1.0.3");
    EXPECT_EQ(NewsRequestUrl(""), "");
}

TEST(AnnouncementsTest, AFetchKeepsTheOldDocumentOnAnErrorAndAsksNothingWhenOff) {
    const std::string served = test::MakeTempFolder("served");
    test::HttpServer server(served);
    const std::string data = test::MakeTempFolder("data") + "/";
    test::WriteFile(served + "/news.xml", kDocument);
    // Through a redirect, as an old browser asks.
    AnnouncementState before = FetchNews(data, server.Url("/redirect/news.xml"));
    EXPECT_EQ(before.HighestSeen, -1);
    EXPECT_EQ(test::ReadFile(data + kNewsDocument), kDocument);
    const std::string log = test::ReadFile(served + "/requests.log");
    EXPECT_NE(log.find("/news.xml?ProductID=3&Lang=EN&Ver=1.0.3 HTTP/1.0 Mozilla/3.0 (compatible)"),
              std::string::npos)
        << log;
    // TakeNews builds the tree from the stored document and writes the new state.
    AnnouncementTree tree = TakeNews(data, before);
    EXPECT_TRUE(tree.AnyNew);
    EXPECT_EQ(test::ReadFile(data + kNewsState), "7\r\n|6\r\n");
    // An error, an empty or a cut answer leaves the document there.
    test::WriteFile(served + "/empty.xml", "");
    test::WriteFile(served + "/cut.xml", "<news><item id=\"9\" msg=\"unterminated");
    // A missing file, an empty answer and a truncated answer each leave the stored document
    // unchanged.
    FetchNews(data, server.Url("/gone.xml"));
    FetchNews(data, server.Url("/empty.xml"));
    FetchNews(data, server.Url("/cut.xml"));
    EXPECT_EQ(test::ReadFile(data + kNewsDocument), kDocument);
    before = ReadAnnouncementState(data + kNewsState);
    tree = TakeNews(data, before);
    // The state written at the first start already holds 7.
    EXPECT_FALSE(tree.AnyNew) << "seen at the first start";
    EXPECT_FALSE(PopupDue(before, tree));
    // No address: no request at all.
    const size_t requests = test::ReadFile(served + "/requests.log").size();
    FetchNews(data, "");
    EXPECT_EQ(test::ReadFile(served + "/requests.log").size(), requests);
}
