/*
 * Turns the news service's XML into a tree of announcements and keeps a small state file, so that
 * "new" marks and one pop-up are judged against what was seen before. FetchNews reads the state
 * and downloads the document, replacing the kept copy only when the answer parses. TakeNews then
 * builds the tree from the kept copy using the old highest id and writes the updated state. Add
 * walks each element recursively: it raises the tree's highest id, picks the first pop-up
 * candidate and passes the Marked flag up from the children.
 */
#include "app/Announcements.h"

#include "net/HttpGet.h"
#include "platform/FileIO.h"
#include "task/XMLParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kelvo {

namespace {

// The whole text must be a number: "12" gives 12, while "12a", "" or a value too large for int64_t
// give the fallback.
int64_t NumberOf(const std::string& text, int64_t fallback) {
    int64_t value = fallback;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end ? value : fallback;
}

std::string Attribute(const TXMLNode* node, const char* name) {
    return TXMLParser::HasAttribute(node, name) ? TXMLParser::GetAttribute(node, name).ToString()
                                                : std::string();
}

// Only a web address opens from an announcement: the service never makes
// the desktop open a file or start a program.
std::string WebAddress(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return (scheme == "http" || scheme == "https") && url.find(':') != std::string::npos ? url : "";
}

// One element and what it holds, below into.
void Add(const TXMLNode* node, int64_t highestSeen, AnnouncementTree& tree,
         std::vector<Announcement>& into) {
    // A missing or non-numeric id counts as 0, which is new only while nothing was seen
    // (highestSeen -1).
    const int64_t id = NumberOf(Attribute(node, "id"), 0);
    tree.Highest = std::max(tree.Highest, id);
    const bool isNew = id > highestSeen;
    const std::string text = Attribute(node, "msg"), date = Attribute(node, "date");
    // Checked before the children are visited, so the candidate is the first popup="1" element in
    // document order. It is taken even when it is old or onlypopup, and PopupDue decides whether
    // it opens.
    if (!tree.Candidate && Attribute(node, "popup") == "1")
        tree.Candidate = PopupAnnouncement{id, text, WebAddress(Attribute(node, "url"))};
    // Returning here also skips the children, so their ids never raise Highest and none of them
    // can become the candidate.
    if (Attribute(node, "onlypopup") == "1")
        return;
    Announcement announcement;
    announcement.Id = id;
    announcement.Url = WebAddress(Attribute(node, "url"));
    announcement.New = isNew;
    // For example, id 5 with highestSeen 7 and date "D" gives "D - text", and with hidedate="1"
    // just "text".
    announcement.Caption = isNew ? "NEW! - " + text
                           : !date.empty() && Attribute(node, "hidedate") != "1"
                               ? date + " - " + text
                               : text;
    // Names starting with '?' or '!' are declarations and comments, not announcements.
    for (const TXMLNodePtr& child : node->Children)
        if (!child->Name.empty() && child->Name[0] != '?' && child->Name[0] != '!')
            Add(child.get(), highestSeen, tree, announcement.Children);
    // Computed only after the children have been added, so a mark deep in the tree reaches every
    // ancestor.
    announcement.Marked =
        isNew || std::any_of(announcement.Children.begin(), announcement.Children.end(),
                             [](const Announcement& below) { return below.Marked; });
    tree.AnyNew = tree.AnyNew || isNew;
    into.push_back(std::move(announcement));
}

} // namespace

AnnouncementState ReadAnnouncementState(const std::string& path) {
    AnnouncementState state;
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text)
        return state;
    // The first line, up to the first '\n' and without a trailing '\r', is the highest id; any
    // unreadable text means -1, none seen.
    const size_t end = text->find('\n');
    std::string first = text->substr(0, end);
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    state.HighestSeen = NumberOf(first, -1);
    if (end != std::string::npos) {
        std::string second = text->substr(end + 1);
        // When the rest is only line breaks, find_last_not_of gives npos, npos + 1 is 0, and the
        // whole string is erased.
        second.erase(second.find_last_not_of("\r\n") + 1);
        state.ShownPopups = second;
    }
    return state;
}

AnnouncementTree BuildAnnouncementTree(const std::string& xml, int64_t highestSeen) {
    AnnouncementTree tree;
    TXMLParser parser;
    parser.LoadFromString(xml);
    if (!parser.Fault.empty())
        return tree; // a document cut short or garbled is no news
    // Declarations before the root are skipped; only the first real element's children become
    // Roots.
    for (const TXMLNodePtr& root : parser.Nodes) {
        if (root->Name.empty() || root->Name[0] == '?' || root->Name[0] == '!')
            continue;
        for (const TXMLNodePtr& node : root->Children)
            if (!node->Name.empty() && node->Name[0] != '?' && node->Name[0] != '!')
                Add(node.get(), highestSeen, tree, tree.Roots);
        break; // one root element
    }
    return tree;
}

bool PopupDue(const AnnouncementState& before, const AnnouncementTree& tree) {
    if (!tree.Candidate)
        return false;
    const std::string mark = "|" + std::to_string(tree.Candidate->Id);
    // "|1" is no mark of "|12": each mark ends where the next begins.
    const std::string& shown = before.ShownPopups;
    // For example, with shown "|3|17" and candidate 1, "|1" is found at 2 but is followed by '7',
    // so it is not a mark and the pop-up is due.
    for (size_t at = shown.find(mark); at != std::string::npos; at = shown.find(mark, at + 1))
        if (at + mark.size() == shown.size() || shown[at + mark.size()] == '|')
            return false;
    return true;
}

std::string AnnouncementStateText(const AnnouncementState& before, const AnnouncementTree& tree) {
    std::string shown = before.ShownPopups;
    if (PopupDue(before, tree))
        shown += "|" + std::to_string(tree.Candidate->Id);
    // The highest id never goes down: a document topping at 4 against a stored 9 keeps 9. The CRLF
    // line ends are the ones ReadAnnouncementState strips.
    return std::to_string(std::max(tree.Highest, before.HighestSeen)) + "\r\n" + shown + "\r\n";
}

std::string NewsRequestUrl(const std::string& address) {
    if (address.empty())
        return {};
    std::string join = "?";
    // With no '?', "?" starts the query; if there is one, "&" is added unless the address already
    // ends in '?' or '&'. For example, "a?x=1" becomes "a?x=1&ProductID=...".
    if (address.find('?') != std::string::npos)
        join = address.back() == '?' || address.back() == '&' ? "" : "&";
    return address + join + "ProductID=3&Lang=EN&Ver=1.0.3";
}

AnnouncementState FetchNews(const std::string& folder, const std::string& address,
                            const std::atomic<bool>* cancel) {
    const AnnouncementState before = ReadAnnouncementState(folder + kNewsState);
    const std::string url = NewsRequestUrl(address);
    if (url.empty())
        return before;
    const std::optional<std::string> body = HttpGet(url, 1 << 20, cancel);
    // Only a whole document replaces the one kept.
    TXMLParser check;
    // The comma runs LoadFromString, then tests Fault. A failed request, an empty body or a broken
    // document leaves the kept file alone.
    if (body && !body->empty() && (check.LoadFromString(*body), check.Fault.empty()))
        WriteFileAtomically(folder + kNewsDocument, *body);
    // The state is returned as it was read; only TakeNews writes the state file.
    return before;
}

AnnouncementTree TakeNews(const std::string& folder, const AnnouncementState& before) {
    const std::optional<std::string> xml = ReadWholeFile(folder + kNewsDocument);
    // Without a kept document, the state file is left untouched.
    if (!xml)
        return {};
    AnnouncementTree tree = BuildAnnouncementTree(*xml, before.HighestSeen);
    WriteFileAtomically(folder + kNewsState, AnnouncementStateText(before, tree));
    return tree;
}

} // namespace kelvo
