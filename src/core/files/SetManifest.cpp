#include "files/SetManifest.h"

#include "files/FolderListing.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <sstream>
#include <unistd.h>

namespace kelvo::SetManifest {

namespace {

// Records of the first version have no hashes.
const char* const kHeader = "kelvo set record 2";
const char* const kFirstHeader = "kelvo set record 1";

// Names may hold any byte but "/" and NUL: newlines and backslashes are escaped.
std::string Escaped(const std::string& path) {
    std::string out;
    for (const char c : path)
        out += c == '\\' ? std::string("\\\\") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

std::optional<std::string> Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size() || (text[i] != '\\' && text[i] != 'n'))
            return std::nullopt;
        out += text[i] == 'n' ? '\n' : '\\';
    }
    return out;
}

void ListBelow(const std::string& folder, const std::string& prefix, const RecordNames& names,
               std::vector<ManifestEntry>& entries) {
    std::vector<ListedEntry> listed;
    ListFolder(folder, listed, nullptr, LinkRule::Keep);
    for (const ListedEntry& entry : listed) {
        const std::string path = prefix.empty() ? entry.Name : prefix + "/" + entry.Name;
        if (entry.Folder && !entry.Link)
            ListBelow(folder + "/" + entry.Name, path, names, entries);
        else if (!IsRecord(path, names))
            entries.push_back({path,
                               entry.Size,
                               entry.Modified.tv_sec * 1000000000LL + entry.Modified.tv_nsec,
                               {}});
    }
}

} // namespace

std::string FileName(const std::string& setName) {
    return setName + ".kbv";
}

bool IsRecord(const std::string& name, const RecordNames& names) {
    return name == FileName(names.Set) || name == FileName(names.Task);
}

std::vector<ManifestEntry> ListSet(const std::string& setFolder, const RecordNames& names) {
    std::vector<ManifestEntry> entries;
    ListBelow(setFolder, "", names, entries);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.Path < b.Path; });
    return entries;
}

std::string Text(std::vector<ManifestEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.Path < b.Path; });
    std::string text = std::string(kHeader) + "\n";
    for (const ManifestEntry& entry : entries)
        text += std::to_string(entry.Size) + "\t" + std::to_string(entry.ModifiedNs) + "\t" +
                entry.Hash + "\t" + Escaped(entry.Path) + "\n";
    return text;
}

bool Write(const std::string& setFolder, const RecordNames& names, const CopyHashes& hashes,
           const std::vector<ManifestEntry>* earlier) {
    std::vector<ManifestEntry> entries = ListSet(setFolder, names);
    for (ManifestEntry& entry : entries) {
        if (const auto computed = hashes.find(entry.Path); computed != hashes.end()) {
            entry.Hash = computed->second;
        } else if (earlier) {
            const ManifestEntry* kept = Find(*earlier, entry.Path);
            if (kept && kept->Size == entry.Size && kept->ModifiedNs == entry.ModifiedNs)
                entry.Hash = kept->Hash;
        }
    }
    if (!WriteFileAtomically(setFolder + "/" + FileName(names.Set), Text(std::move(entries))))
        return false;
    if (names.Task != names.Set) // one of an earlier version would vouch for the set too
        ::unlink((setFolder + "/" + FileName(names.Task)).c_str());
    return true;
}

void Rename(const std::string& setFolder, const RecordNames& names, const std::string& newTask) {
    std::optional<std::vector<ManifestEntry>> record = Read(setFolder, names);
    if (!record)
        return;
    for (ManifestEntry& entry : *record)
        if (entry.Path == names.Task + ".kbt")
            entry.Path = newTask + ".kbt";
    if (WriteFileAtomically(setFolder + "/" + FileName(names.Set), Text(std::move(*record))) &&
        names.Task != names.Set)
        ::unlink((setFolder + "/" + FileName(names.Task)).c_str());
}

const ManifestEntry* Find(const std::vector<ManifestEntry>& sorted, const std::string& path) {
    const auto found = std::lower_bound(
        sorted.begin(), sorted.end(), path,
        [](const ManifestEntry& entry, const std::string& key) { return entry.Path < key; });
    return found != sorted.end() && found->Path == path ? &*found : nullptr;
}

void Remove(const std::string& setFolder, const RecordNames& names) {
    ::unlink((setFolder + "/" + FileName(names.Set)).c_str());
    ::unlink((setFolder + "/" + FileName(names.Task)).c_str());
}

std::optional<std::vector<ManifestEntry>> Read(const std::string& setFolder,
                                               const RecordNames& names) {
    std::optional<std::string> text = ReadWholeFile(setFolder + "/" + FileName(names.Set));
    if (!text)
        text = ReadWholeFile(setFolder + "/" + FileName(names.Task));
    return text ? Parse(*text) : std::nullopt;
}

std::optional<std::vector<ManifestEntry>> Parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || (line != kHeader && line != kFirstHeader))
        return std::nullopt;
    const bool hashed = line == kHeader;
    std::vector<ManifestEntry> entries;
    while (std::getline(lines, line)) {
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        const size_t third =
            hashed && second != std::string::npos ? line.find('\t', second + 1) : second;
        if (first == std::string::npos || third == std::string::npos)
            return std::nullopt;
        ManifestEntry entry;
        try {
            entry.Size = std::stoll(line.substr(0, first));
            entry.ModifiedNs = std::stoll(line.substr(first + 1, second - first - 1));
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (hashed)
            entry.Hash = line.substr(second + 1, third - second - 1);
        if (!entry.Hash.empty() &&
            (entry.Hash.size() != 32 ||
             entry.Hash.find_first_not_of("0123456789abcdef") != std::string::npos))
            return std::nullopt;
        const std::optional<std::string> path = Unescaped(line.substr(third + 1));
        // A path that leads out of the set is no record of ours.
        if (!path || !StaysBelow(*path))
            return std::nullopt;
        entry.Path = *path;
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.Path < b.Path; });
    return entries;
}

} // namespace kelvo::SetManifest
