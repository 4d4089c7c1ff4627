#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// The announcements of the news service: the last document received
// ("directmessage.xml" in the data folder) and what was seen of it
// ("directmessage.dat": the highest id seen, then the pop-ups shown, each
// as "|" and its id).
inline constexpr const char* kNewsDocument = "directmessage.xml";
inline constexpr const char* kNewsState = "directmessage.dat";

struct Announcement {
    int64_t Id = 0;
    std::string Caption; // "NEW! - " and the text, or its date, " - " and the text
    std::string Url;     // opened on a click when not empty
    bool New = false;    // drawn bold
    bool Marked = false; // the "new" picture: new, or something new below it
    std::vector<Announcement> Children;
};

struct PopupAnnouncement {
    int64_t Id = 0;
    std::string Text, Url;
};

struct AnnouncementState {
    int64_t HighestSeen = -1; // none seen yet
    std::string ShownPopups;  // "|3|7"
};

struct AnnouncementTree {
    std::vector<Announcement> Roots;
    int64_t Highest = -1;
    bool AnyNew = false;
    std::optional<PopupAnnouncement> Candidate; // the first marked for the pop-up
};

// The state file as read; none seen when it is missing.
AnnouncementState ReadAnnouncementState(const std::string& path);
// The tree of a document: "onlypopup" ones have no node (nor what they hold).
AnnouncementTree BuildAnnouncementTree(const std::string& xml, int64_t highestSeen);
// The state file's text after the tree was built.
std::string AnnouncementStateText(const AnnouncementState& before, const AnnouncementTree& tree);
// Whether the candidate's pop-up opens: it was not shown before.
bool PopupDue(const AnnouncementState& before, const AnnouncementTree& tree);
// The request: the service's address and the product's query; empty (no
// request at all) when the address is empty.
std::string NewsRequestUrl(const std::string& address);

// A fetch's first half, off the window thread: the state read, then the
// document downloaded into the data folder when the service answered with
// one (an error or an empty answer keeps the old document).
// cancel ends the request early (the program is ending).
AnnouncementState FetchNews(const std::string& folder, const std::string& address,
                            const std::atomic<bool>* cancel = nullptr);
// Its second half: the tree of the document there (empty without one) and
// the state written.
AnnouncementTree TakeNews(const std::string& folder, const AnnouncementState& before);

} // namespace kelvo
