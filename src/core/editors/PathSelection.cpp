/*
 * Keeps the picker's choice as a sorted set of slash-separated paths in which no member lies below
 * another. Check and Uncheck keep the set minimal. Check drops chosen descendants, then Merge
 * folds fully chosen folders upward, asking the lister for each folder's entries. Uncheck splits a
 * chosen ancestor into the siblings along the path. StateOf and Chosen only read the set.
 */
#include "editors/PathSelection.h"

#include <algorithm>

namespace kelvo {

PathSelection::PathSelection(Lister lister) : lister_(std::move(lister)) {}

std::string PathSelection::Parent(const std::string& path) {
    // Examples: "/a/b" gives "/a", "/a" gives "/", and "/" or a name without a slash gives "". The
    // empty result ends the upward walks in Covered and Merge.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path == "/")
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool PathSelection::Below(const std::string& path, const std::string& folder) {
    // The root holds every other absolute path.
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    // The separator check keeps "/ab" from counting as below "/a".
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

bool PathSelection::Covered(const std::string& path) const {
    // Climbs through every ancestor up to the root, so a path is covered by itself or by any
    // chosen folder above it.
    for (std::string at = path; !at.empty(); at = Parent(at))
        if (chosen_.count(at))
            return true;
    return false;
}

PathSelection::State PathSelection::StateOf(const std::string& path) const {
    if (Covered(path))
        return State::Checked;
    // What lies below sorts after the path, among names like "a b" and "a-b".
    for (auto it = chosen_.upper_bound(path); it != chosen_.end(); ++it)
        if (Below(*it, path))
            return State::Partial;
    return State::Unchecked;
}

// A folder whose entries are all chosen becomes one choice, up the tree.
void PathSelection::Merge(const std::string& folder) {
    if (folder.empty())
        return;
    const std::vector<std::string> entries = lister_(folder);
    // A folder with no entries is never merged, since nothing proves it fully chosen.
    if (entries.empty() ||
        !std::all_of(entries.begin(), entries.end(),
                     [&](const std::string& entry) { return chosen_.count(entry) > 0; }))
        return;
    for (const std::string& entry : entries)
        chosen_.erase(entry);
    chosen_.insert(folder);
    // The parent may now be fully chosen too, so the merge repeats one level up until it reaches a
    // folder with an unchosen entry.
    Merge(Parent(folder));
}

void PathSelection::Check(const std::string& path) {
    // An already covered path is not added, since that would put a choice below another.
    if (Covered(path))
        return;
    // Choices below the path are absorbed by it.
    for (auto it = chosen_.begin(); it != chosen_.end();)
        it = Below(*it, path) ? chosen_.erase(it) : std::next(it);
    chosen_.insert(path);
    Merge(Parent(path));
}

void PathSelection::Uncheck(const std::string& path) {
    for (auto it = chosen_.begin(); it != chosen_.end();)
        it = Below(*it, path) ? chosen_.erase(it) : std::next(it);
    // If the path itself was chosen, removing it is enough. If nothing above covers it, nothing
    // more needs to change.
    if (chosen_.erase(path) || !Covered(path))
        return;
    // A folder above is chosen: it gives way to its entries but the path's
    // line, level by level down to the path.
    std::string above = Parent(path);
    std::vector<std::string> line = {path};
    // The loop ends because Covered found a chosen folder above. Example: with "/a" chosen,
    // unchecking "/a/b/c" builds line as "/a/b/c", "/a/b", with above ending at "/a".
    while (!chosen_.count(above)) {
        line.push_back(above);
        above = Parent(above);
    }
    chosen_.erase(above);
    // Works from the top down: the entries of "/a" except "/a/b" are chosen, then the entries of
    // "/a/b" except "/a/b/c", leaving only the path unchosen.
    for (auto step = line.rbegin(); step != line.rend(); ++step) {
        for (const std::string& entry : lister_(Parent(*step)))
            if (entry != *step)
                chosen_.insert(entry);
    }
}

std::vector<std::string> PathSelection::Chosen() const {
    std::vector<std::string> paths(chosen_.begin(), chosen_.end());
    // Tree order: compare level by level, so that "a/b" comes before "a b".
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                const auto rank = [](char c) {
                    return c == '/' ? 0 : static_cast<unsigned char>(c) + 1;
                };
                return rank(x) < rank(y);
            });
    });
    return paths;
}

void PathSelection::Choose(const std::vector<std::string>& paths) {
    // Checking one path at a time keeps the set minimal whatever the order: a path below an
    // earlier one is ignored, and one above an earlier one removes it.
    chosen_.clear();
    for (const std::string& path : paths)
        Check(path);
}

} // namespace kelvo
