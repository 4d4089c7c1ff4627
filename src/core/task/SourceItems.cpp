/*
 * Adds dropped paths to a task's sources and takes them out again. Each path is normalised without
 * the disk and has trailing slashes trimmed, so given paths and stored FullName values compare in
 * one spelling. AtOrBelow matches a path against a folder and everything beneath it. Adding a
 * folder first takes out the sources under it, so nothing is covered twice.
 */
#include "task/SourceItems.h"

#include <algorithm>
#include <filesystem>

namespace kelvo {

namespace {

namespace fs = std::filesystem;

std::string Normal(const std::string& path) {
    // lexically_normal folds "." and ".." without following links: "/a/./b/" becomes "/a/b/", then
    // the loop makes it "/a/b" while a lone "/" stays.
    std::string normal = fs::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// The path itself or anything below it.
bool AtOrBelow(const std::string& path, const std::string& folder) {
    // The separator check keeps "/data2" from counting as below "/data"; the root already ends in
    // '/', so it needs none.
    return path == folder || (path.size() > folder.size() && path.rfind(folder, 0) == 0 &&
                              (folder == "/" || path[folder.size()] == '/'));
}

bool Taken(const TmSource& source, const std::string& path) {
    for (const auto& folder : source.Folders)
        if (AtOrBelow(path, Normal(folder->FullName())))
            return true;
    // Files below the path do not make it taken: a new folder over them is still added, and
    // TakeOut then drops them.
    return std::any_of(source.Files.begin(), source.Files.end(),
                       [&](const auto& file) { return Normal(file->FullName()) == path; });
}

// Takes out every source at or below the path; answers their paths.
std::vector<std::string> TakeOut(TmSource& source, const std::string& path) {
    std::vector<std::string> removed;
    std::erase_if(source.Folders, [&](const auto& folder) {
        const bool below = AtOrBelow(Normal(folder->FullName()), path);
        // Records the stored spelling, not the normalised one.
        if (below)
            removed.push_back(folder->FullName());
        return below;
    });
    std::erase_if(source.Files, [&](const auto& file) {
        const bool below = AtOrBelow(Normal(file->FullName()), path);
        if (below)
            removed.push_back(file->FullName());
        return below;
    });
    return removed;
}

} // namespace

SourceChange AddSourceItems(TmSource& source, const std::vector<std::string>& paths) {
    SourceChange change;
    for (const std::string& given : paths) {
        const std::string path = Normal(given);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        // Skipped: empty or relative paths, paths that cannot be statted, paths already covered,
        // and anything neither a folder nor a regular file. fs::status follows links, so a link to
        // a folder adds as a folder.
        if (path.empty() || path.front() != '/' || error || Taken(source, path) ||
            !(fs::is_directory(status) || fs::is_regular_file(status))) {
            change.Skipped.push_back(given);
            continue;
        }
        if (fs::is_directory(status)) {
            TakeOut(source, path);
            auto folder = std::make_unique<TDir>(1);
            folder->SetPath(path);
            folder->FInclusionMasks = source.InclusionMask;
            folder->FExclusionMasks = source.ExclusionMask;
            source.Folders.push_back(std::move(folder));
        } else {
            auto file = std::make_unique<TFis>(1);
            file->SetPath(path);
            // On failure file_size with an error code returns the largest uintmax_t, which this
            // cast turns into -1.
            file->FSize = static_cast<int64_t>(fs::file_size(path, error));
            source.Files.push_back(std::move(file));
        }
        // Added holds the normalised path, while Skipped keeps the path as given.
        change.Added.push_back(path);
    }
    return change;
}

SourceChange RemoveSourceItems(TmSource& source, const std::vector<std::string>& paths) {
    SourceChange change;
    for (const std::string& given : paths) {
        // The disk is not consulted, so a path that is gone can still be removed. One given path
        // may remove several sources, and one that matches nothing is skipped.
        std::vector<std::string> removed = TakeOut(source, Normal(given));
        if (removed.empty())
            change.Skipped.push_back(given);
        change.Removed.insert(change.Removed.end(), removed.begin(), removed.end());
    }
    return change;
}

} // namespace kelvo
