#include "engine/UnlistedSets.h"

#include "engine/BackupSet.h"
#include "files/FolderListing.h"
#include "files/SetManifest.h"
#include "task/KBT.h"
#include "util/WorkName.h"

#include <algorithm>
#include <regex>

namespace kelvo {

namespace {

std::string ArchiveExtension(const KBT& task) {
    const TAr& settings = task.FDestination.Archive;
    return settings.FSecurity == "AES" ? ".kbc" : settings.FSelfExtracting ? ".exe" : ".zip";
}

} // namespace

bool IsStackName(const std::string& stack) {
    static const std::regex pattern(R"([^/]+ \d{1,2}, \d{4} \(\d{1,2}\.\d{1,2}(\.\d{1,2})?\))");
    return std::regex_match(stack, pattern);
}

std::vector<std::string> UnlistedStacks(const KBT& task, const std::string& destination) {
    const std::string prefix = task.FGeneral.ArchiveFolderName + " ";
    const bool archive = task.FDestination.dtype != kPlainCopies;
    const std::string extension = archive ? ArchiveExtension(task) : "";
    const std::vector<std::string>& listed = task.FDestination.Stacks;
    std::vector<ListedEntry> entries;
    std::vector<std::pair<timespec, std::string>> found;
    if (!ListFolder(destination, entries, nullptr, LinkRule::Keep))
        return {};
    for (const ListedEntry& entry : entries) {
        const std::string& name = entry.Name;
        if (entry.Link || entry.Folder == archive ||
            name.size() <= prefix.size() + extension.size() ||
            name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(extension))
            continue;
        const std::string stack =
            name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
        if (!IsStackName(stack) || IsWorkName(stack) ||
            std::find(listed.begin(), listed.end(), stack) != listed.end())
            continue;
        if (!archive && !SetManifest::Read(ChildPath(destination, name), RecordOf(task)))
            continue; // not complete, or another task's
        found.emplace_back(entry.Modified, stack);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec
                                                : a.first.tv_nsec < b.first.tv_nsec;
    });
    std::vector<std::string> stacks;
    for (const auto& [when, stack] : found)
        stacks.push_back(stack);
    return stacks;
}

} // namespace kelvo
