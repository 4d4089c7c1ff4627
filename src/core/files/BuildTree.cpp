/*
 * Turns a search's flat lists of folders and files into a tree under the root, using a path order
 * that folds ASCII case. BuildTree sorts both lists and maps each found folder's full path to it.
 * It then attaches every folder and file to the folder named by its parent path, or to the root.
 * File sizes add only into their direct parent. RelativePath walks parent links up to the root to
 * name a folder.
 */
#include "files/BuildTree.h"

#include <algorithm>
#include <unordered_map>

namespace kelvo {

namespace {

char Fold(char c) {
    // Only ASCII capitals fold; every other byte, UTF-8 sequences included, compares as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ParentPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A path without a slash yields an empty parent path.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

template <typename Entry> void SortEntries(std::vector<std::unique_ptr<Entry>>& entries) {
    auto less = [](const auto& a, const auto& b) { return PathLess(a->FullName(), b->FullName()); };
    // Searches deliver them sorted already.
    if (std::is_sorted(entries.begin(), entries.end(), less))
        return;
    // Folded once, the paths compare as plain bytes.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(FoldedPath(entries[i]->FullName()), i);
    // Nearly sorted as searches leave them: a merge sort takes that well.
    std::stable_sort(keys.begin(), keys.end());
    std::vector<std::unique_ptr<Entry>> sorted;
    sorted.reserve(entries.size());
    // Entries move by their index into the new vector, so each one stays owned exactly once.
    for (const auto& key : keys)
        sorted.push_back(std::move(entries[key.second]));
    entries = std::move(sorted);
}

} // namespace

void SortByPath(std::vector<std::unique_ptr<TDi>>& entries) {
    SortEntries(entries);
}

void SortByPath(std::vector<std::unique_ptr<TFi>>& entries) {
    SortEntries(entries);
}

std::string FoldedPath(std::string path) {
    for (char& c : path)
        c = Fold(c);
    return path;
}

bool PathLess(const std::string& a, const std::string& b) {
    // Paths share long prefixes: skip equal bytes quickly, fold only where
    // they differ.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0;;) {
        // std::mismatch skips to the first differing byte from i; there the folded letters may
        // still match, as 'A' and 'a', so the loop goes on past it. Example: "Docs/a" and "docs/B"
        // differ at 0 but fold equal, then at 5 fold to 'a' and 'b', so the first is less.
        i = static_cast<size_t>(std::mismatch(a.data() + i, a.data() + common, b.data() + i).first -
                                a.data());
        if (i == common)
            return a.size() < b.size();
        const auto x = static_cast<unsigned char>(Fold(a[i]));
        const auto y = static_cast<unsigned char>(Fold(b[i]));
        if (x != y)
            return x < y;
        ++i;
    }
}

void BuildTree(TDir& root) {
    // Children and sizes are reset, so another call builds the tree anew instead of adding to the
    // old one.
    root.FSubDirs.clear();
    root.FFiles.clear();
    root.FSize = 0;
    SortByPath(root.FFoundDirs);
    SortByPath(root.FFoundFiles);
    std::unordered_map<std::string, TDi*> folders;
    for (const auto& folder : root.FFoundDirs) {
        folder->FSubDirs.clear();
        folder->FFiles.clear();
        folder->FSize = 0;
        folders.emplace(folder->FullName(), folder.get());
    }
    auto parentOf = [&](const std::string& path) -> TDi* {
        const auto found = folders.find(ParentPath(path));
        return found == folders.end() ? &root : found->second;
    };
    // Both lists are sorted, so each parent's children are appended in path order.
    for (const auto& folder : root.FFoundDirs) {
        TDi* parent = parentOf(folder->FullName());
        folder->FParent = parent;
        parent->FSubDirs.push_back(folder.get());
    }
    for (const auto& file : root.FFoundFiles) {
        TDi* parent = parentOf(file->FullName());
        file->FParent = parent;
        parent->FFiles.push_back(file.get());
        // Sizes of zero or below are not added, and a folder's FSize sums only its own files, not
        // its subfolders'.
        if (file->FSize > 0)
            parent->FSize += file->FSize;
    }
}

std::string RelativePath(const TDi& folder, bool withRoot) {
    std::vector<const TDi*> chain;
    // The chain stops at the root kind or a null parent, so the root's name joins only through
    // withRoot.
    for (const TDi* at = &folder; at && at->FKind != kRootFolder; at = at->FParent)
        chain.push_back(at);
    std::string path;
    if (withRoot && folder.FRoot)
        path = folder.FRoot->Name();
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        path += (path.empty() ? "" : "/") + (*at)->Name();
    return path;
}

} // namespace kelvo
