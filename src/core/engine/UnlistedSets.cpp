/*
 * Finds stacked sets of a task in its destination folder that its stack list does not name. An
 * entry counts when it holds the archive folder name and a space, ends in the archive extension
 * (none for plain copies), matches the stack-name pattern and is missing from the list. Plain set
 * folders must also pass the complete check. The folder overload lists the destination, skips
 * links, and uses a readable set manifest as that check.
 */
#include "engine/UnlistedSets.h"

#include "engine/BackupSet.h"
#include "files/FolderListing.h"
#include "files/SetManifest.h"
#include "task/KBT.h"

#include <algorithm>
#include <regex>

namespace kelvo {

namespace {

std::string ArchiveExtension(const KBT& task) {
    const TAr& settings = task.FDestination.Archive;
    // AES security gives .kbc whatever the self-extracting flag says; otherwise self-extracting
    // gives .exe, else .zip.
    return settings.FSecurity == "AES" ? ".kbc" : settings.FSelfExtracting ? ".exe" : ".zip";
}

} // namespace

bool IsStackName(const std::string& stack) {
    // The pattern is text without a slash, a space, a day of one or two digits, a comma, a space
    // and a four-digit year, then hours and minutes with optional seconds in parentheses: "May 9,
    // 2010 (8.05.30)" passes, "May 9 2010" does not.
    static const std::regex pattern(R"([^/]+ \d{1,2}, \d{4} \(\d{1,2}\.\d{1,2}(\.\d{1,2})?\))");
    return std::regex_match(stack, pattern);
}

std::vector<std::string> UnlistedStacks(const KBT& task, const std::vector<SetEntry>& entries,
                                        const std::function<bool(const std::string&)>& complete) {
    const std::string prefix = task.FGeneral.ArchiveFolderName + " ";
    const bool archive = task.FDestination.dtype != kPlainCopies;
    const std::string extension = archive ? ArchiveExtension(task) : "";
    const std::vector<std::string>& listed = task.FDestination.Stacks;
    std::vector<std::pair<double, std::string>> found;
    for (const SetEntry& entry : entries) {
        const std::string& name = entry.Name;
        // Archives must be files and plain copies folders, and the length test keeps a nonempty
        // stack between prefix and extension: with prefix "Docs " and ".zip", "Docs March 3, 2007
        // (14.5).zip" gives the stack "March 3, 2007 (14.5)".
        if (entry.Folder == archive || name.size() <= prefix.size() + extension.size() ||
            name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(extension))
            continue;
        const std::string stack =
            name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
        if (!IsStackName(stack) || std::find(listed.begin(), listed.end(), stack) != listed.end())
            continue;
        if (!archive && !complete(name))
            continue; // not complete, or another task's
        found.emplace_back(entry.When, stack);
    }
    // The stable sort keeps sets of equal time in listing order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> stacks;
    for (const auto& [when, stack] : found)
        stacks.push_back(stack);
    return stacks;
}

std::vector<std::string> UnlistedStacks(const KBT& task, const std::string& destination) {
    std::vector<ListedEntry> listed;
    if (!ListFolder(destination, listed, nullptr, LinkRule::Keep))
        return {};
    std::vector<SetEntry> entries;
    for (const ListedEntry& entry : listed)
        if (!entry.Link)
            entries.push_back({entry.Name, entry.Folder,
                               static_cast<double>(entry.Modified.tv_sec) +
                                   static_cast<double>(entry.Modified.tv_nsec) / 1e9});
    return UnlistedStacks(task, entries, [&](const std::string& set) {
        return SetManifest::Read(ChildPath(destination, set), RecordOf(task)).has_value();
    });
}

} // namespace kelvo
