/*
 * Writes, reads and edits the record a set folder keeps of its files: a header line, then one line
 * per file with size, modification time in nanoseconds, a hash that is empty or 32 lowercase hex
 * digits, and the escaped path, split by tabs and in path order. Write walks the set with
 * RecordLines, which takes each folder's entries from KnownFolders or a listing and streams lines
 * to an AtomicFileWriter. A file's hash comes from the run, or from EarlierHashes, which reads a
 * put-aside record in step with the walk because both go in path order. Read and Parse share
 * ParseLines, which also takes the hashless first version.
 */
#include "files/SetManifest.h"

#include "files/FolderListing.h"
#include "platform/FileIO.h"
#include "util/WorkName.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <unistd.h>

namespace kelvo::SetManifest {

namespace {

// Records of the first version have no hashes.
const char* const kHeader = "kelvo set record 2";
const char* const kFirstHeader = "kelvo set record 1";

// Names may hold any byte but "/" and NUL: newlines and backslashes are escaped.
void AppendEscaped(std::string& out, const std::string& path) {
    // Most paths hold neither character and are appended whole.
    if (path.find_first_of("\\\n") == std::string::npos) {
        out += path;
        return;
    }
    // A backslash becomes two backslashes and a newline becomes a backslash and n; tabs stay raw,
    // which works because the path is the last field of a line.
    for (const char c : path)
        out += c == '\\'   ? std::string_view("\\\\")
               : c == '\n' ? std::string_view("\\n")
                           : std::string_view(&c, 1);
}

// Undoes AppendEscaped. After a backslash only another backslash or n may follow; anything else,
// or a backslash at the end, makes the line count as damaged.
std::optional<std::string> Unescaped(const std::string& text) {
    if (text.find('\\') == std::string::npos)
        return text;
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

// One line of a record; none when it is damaged.
// A whole decimal number; none for anything else.
std::optional<int64_t> Number(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text such as "12x", and an empty field is rejected as well.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// One line of a record; none when it is damaged.
std::optional<ManifestEntry> ParseLine(std::string_view line, bool hashed) {
    // Example of a hashed line: size, tab, time, tab, hash, tab, path splits at three tabs.
    // Without hashes third equals second, so the path starts right after the time.
    const size_t first = line.find('\t'), second = line.find('\t', first + 1);
    const size_t third =
        hashed && second != std::string::npos ? line.find('\t', second + 1) : second;
    if (first == std::string::npos || third == std::string::npos)
        return std::nullopt;
    const auto size = Number(line.substr(0, first));
    const auto modified = Number(line.substr(first + 1, second - first - 1));
    if (!size || !modified)
        return std::nullopt;
    ManifestEntry entry;
    entry.Size = *size;
    entry.ModifiedNs = *modified;
    if (hashed)
        entry.Hash = line.substr(second + 1, third - second - 1);
    // Only a hashed record can bring a hash here, and an empty one is allowed.
    if (!entry.Hash.empty() &&
        (entry.Hash.size() != 32 ||
         entry.Hash.find_first_not_of("0123456789abcdef") != std::string::npos))
        return std::nullopt;
    // Tabs after the last separator belong to the path.
    std::optional<std::string> path = Unescaped(std::string(line.substr(third + 1)));
    // A path that leads out of the set is no record of ours.
    if (!path || !StaysBelow(*path))
        return std::nullopt;
    entry.Path = std::move(*path);
    return entry;
}

// The hashes of an earlier record, read along with the new one: both go in
// path order, so one line at a time is held. A damaged record gives no
// more hashes from where it is damaged.
class EarlierHashes {
public:
    // A missing or first-version earlier record, or one whose first line is damaged, leaves the
    // reader closed, so For answers empty for every path.
    explicit EarlierHashes(const std::string& path) : lines_(path) {
        std::string header;
        open_ = !path.empty() && lines_.Next(header) && header == kHeader && Advance();
    }
    std::string_view For(const std::string& path, int64_t size, int64_t modifiedNs) {
        // Requests come in increasing path order, so smaller paths are skipped for good. A path
        // the earlier record lacks stops the reader at the first larger one, which waits for later
        // requests.
        while (open_ && path_ < path)
            open_ = Advance();
        if (!open_ || path_ != path || size_ != size || modified_ != modifiedNs)
            return {};
        // The view points into hash_ and holds only until a later call moves the reader on.
        return hash_;
    }

private:
    // The next line, read in place: this runs once for every file of a set.
    bool Advance() {
        if (!lines_.Next(line_))
            return false;
        const std::string_view line = line_;
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        // Every line needs all four fields, even when the hash is empty.
        const size_t third = second == std::string::npos ? second : line.find('\t', second + 1);
        if (third == std::string::npos)
            return false;
        const auto size = Number(line.substr(0, first));
        const auto modified = Number(line.substr(first + 1, second - first - 1));
        const std::string_view hash = line.substr(second + 1, third - second - 1);
        std::string_view path = line.substr(third + 1);
        std::optional<std::string> unescaped;
        if (path.find('\\') != std::string_view::npos) {
            unescaped = Unescaped(std::string(path));
            if (!unescaped)
                return false;
            path = *unescaped;
        }
        // A line out of path order closes the reader, since the skipping in For depends on that
        // order. For the first line path_ is still empty, so any path passes.
        if (!size || !modified || (hash.size() != 32 && !hash.empty()) ||
            hash.find_first_not_of("0123456789abcdef") != std::string_view::npos || path < path_)
            return false;
        size_ = *size;
        modified_ = *modified;
        hash_.assign(hash);
        path_.assign(path);
        return true;
    }
    FileLines lines_;
    std::string line_, path_, hash_;
    int64_t size_ = 0, modified_ = 0;
    bool open_ = false;
};

// The record's order of a folder's entries: that of their paths, where a
// folder's name goes on with "/".
bool InRecordOrder(const KnownEntry& a, const KnownEntry& b) {
    // Byte i of an entry's name, with "/" just past a folder's name and -1 past the end, so that a
    // shorter name sorts first.
    auto at = [](const KnownEntry& entry, size_t i) -> int {
        if (i < entry.Name.size())
            return static_cast<unsigned char>(entry.Name[i]);
        return entry.Folder && i == entry.Name.size() ? '/' : -1;
    };
    // Example: folder "a" against file "a.txt" compares "/" (47) with "." (46) at index 1, so
    // a.txt comes first, just as "a.txt" sorts before "a/x" in byte order.
    for (size_t i = 0;; ++i) {
        const int x = at(a, i), y = at(b, i);
        if (x != y)
            return x < y;
        if (x < 0)
            return false;
    }
}

// Writes the record's lines for a folder of the set and all below it.
class RecordLines {
public:
    // earlier is the path of the put-aside record to read along; when it is empty, no hashes are
    // kept from it.
    RecordLines(AtomicFileWriter& out, const RecordNames& names, const CopyHashes& hashes,
                const std::string& earlier, const KnownFolders* known)
        : out_(out), record_(FileName(names.Set)), taskRecord_(FileName(names.Task)),
          hashes_(hashes), earlier_(earlier), known_(known) {}

    void Folder(const std::string& folder, const std::string& prefix) {
        std::vector<ListedEntry> listed; // what the entries' names point into
        std::vector<KnownEntry> entries;
        // When listed, the entries' names are views into listed, so it must outlive them. A link
        // to a folder counts as a file: it is recorded and not walked.
        if (!known_ || !known_->Known(folder, entries)) {
            ListFolder(folder, listed, nullptr, LinkRule::Keep);
            entries.reserve(listed.size());
            for (const ListedEntry& entry : listed)
                entries.push_back({entry.Name,
                                   entry.Folder && !entry.Link,
                                   entry.Size,
                                   entry.Modified.tv_sec * 1000000000LL + entry.Modified.tv_nsec,
                                   {}});
        }
        // In record order the lines come out in byte order of their full paths, the order
        // EarlierHashes needs.
        std::sort(entries.begin(), entries.end(), InRecordOrder);
        // path is reused for every entry: cut back to the folder's prefix and slash, then extended
        // by the name.
        std::string path = prefix.empty() ? prefix : prefix + "/";
        const size_t stem = path.size();
        for (const KnownEntry& entry : entries) {
            path.resize(stem);
            path += entry.Name;
            // Folders recurse with their own prefix; the record's own files are left out, so the
            // record does not list itself.
            if (entry.Folder)
                Folder(folder + "/" + std::string(entry.Name), path);
            else if (path != record_ && path != taskRecord_)
                File(path, entry);
        }
    }

private:
    void File(const std::string& path, const KnownEntry& entry) {
        std::string_view hash = entry.Hash;
        // A hash comes first from the known folder's entry, then from the hashes the run computed,
        // and only then from the earlier record.
        if (hash.empty())
            if (const auto computed = hashes_.find(path); computed != hashes_.end())
                hash = computed->second;
        // Asked for every file: the earlier record is read along in order.
        const std::string_view kept = earlier_.For(path, entry.Size, entry.ModifiedNs);
        // The earlier hash is empty unless size and time matched exactly, so a file that changed
        // gets none.
        if (hash.empty())
            hash = kept;
        line_.clear();
        AppendNumber(entry.Size);
        line_ += '\t';
        AppendNumber(entry.ModifiedNs);
        line_ += '\t';
        line_ += hash;
        line_ += '\t';
        AppendEscaped(line_, path);
        line_ += '\n';
        out_.Write(line_);
    }
    void AppendNumber(int64_t value) {
        // 24 characters hold any int64_t: at most 19 digits and a sign.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        line_.append(digits, end);
    }

    AtomicFileWriter& out_;
    const std::string record_, taskRecord_; // at the top of the set only
    const CopyHashes& hashes_;
    EarlierHashes earlier_;
    const KnownFolders* known_;
    std::string line_;
};

} // namespace

// Example: a set named Daily keeps Daily.kbv.
std::string FileName(const std::string& setName) {
    return setName + ".kbv";
}

bool IsRecord(const std::string& name, const RecordNames& names) {
    return name == FileName(names.Set) || name == FileName(names.Task);
}

// Walks the set depth-first with a stack of folder and prefix pairs. Links to folders count as
// files, and hashes stay empty. IsRecord gets the full path, so the record files are left out only
// at the top. Stack order is not path order, hence the final sort.
std::vector<ManifestEntry> ListSet(const std::string& setFolder, const RecordNames& names) {
    std::vector<ManifestEntry> entries;
    std::vector<std::pair<std::string, std::string>> folders = {{setFolder, ""}};
    while (!folders.empty()) {
        const auto [folder, prefix] = std::move(folders.back());
        folders.pop_back();
        std::vector<ListedEntry> listed;
        ListFolder(folder, listed, nullptr, LinkRule::Keep);
        for (const ListedEntry& entry : listed) {
            const std::string path = prefix.empty() ? entry.Name : prefix + "/" + entry.Name;
            if (entry.Folder && !entry.Link)
                folders.emplace_back(folder + "/" + entry.Name, path);
            else if (!IsRecord(path, names))
                entries.push_back({path,
                                   entry.Size,
                                   entry.Modified.tv_sec * 1000000000LL + entry.Modified.tv_nsec,
                                   {}});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.Path < b.Path; });
    return entries;
}

std::string Text(std::vector<ManifestEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.Path < b.Path; });
    // Same line format as RecordLines writes. Sorting the copy keeps the text in path order
    // whatever order the entries came in.
    std::string text = std::string(kHeader) + "\n";
    for (const ManifestEntry& entry : entries) {
        text += std::to_string(entry.Size) + "\t" + std::to_string(entry.ModifiedNs) + "\t" +
                entry.Hash + "\t";
        AppendEscaped(text, entry.Path);
        text += '\n';
    }
    return text;
}

bool Write(const std::string& setFolder, const RecordNames& names, const CopyHashes& hashes,
           const std::string& earlier, const KnownFolders* known) {
    AtomicFileWriter out(setFolder + "/" + FileName(names.Set));
    out.Write(std::string(kHeader) + "\n");
    RecordLines(out, names, hashes, earlier, known).Folder(setFolder, "");
    // On failure false comes back before the task-named record is touched.
    if (!out.Commit())
        return false;
    if (names.Task != names.Set) // one of an earlier version would vouch for the set too
        ::unlink((setFolder + "/" + FileName(names.Task)).c_str());
    return true;
}

std::string PutAside(const std::string& setFolder, const RecordNames& names) {
    std::string aside;
    for (const std::string& name : {FileName(names.Set), FileName(names.Task)}) {
        const std::string path = setFolder + "/" + name;
        // Only the first record found is put aside, the set-named one before the task-named one.
        // Every path is then unlinked, which drops a second record and one whose rename failed.
        if (aside.empty() && ::access(path.c_str(), F_OK) == 0) {
            aside = WorkName(path);
            if (::rename(path.c_str(), aside.c_str()) != 0)
                aside.clear();
        }
        ::unlink(path.c_str());
    }
    return aside;
}

// A missing or damaged record leaves everything as it is. Only the entry named after the old task
// with ".kbt" changes, and Text sorts again because the new name may fall elsewhere in path order.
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

// A binary search that needs entries sorted by path, as Read, Parse and ListSet give them.
// Example: for a, b/c and d, searching b lands on b/c, which differs, so nullptr.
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

namespace {

// The entries of a record's lines, handed one after another by next (false
// at the end), sorted by path; none when the record is damaged. Nothing but
// the entries is held: a record can list millions of files.
std::optional<std::vector<ManifestEntry>>
ParseLines(const std::function<bool(std::string& line)>& next) {
    std::string line;
    // Only the current header has a hash column; lines under the first-version header are split
    // into three fields.
    if (!next(line) || (line != kHeader && line != kFirstHeader))
        return std::nullopt;
    const bool hashed = line == kHeader;
    std::vector<ManifestEntry> entries;
    while (next(line)) {
        std::optional<ManifestEntry> entry = ParseLine(line, hashed);
        // One damaged line discards the whole record.
        if (!entry)
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    const auto byPath = [](const auto& a, const auto& b) { return a.Path < b.Path; };
    // A record already in path order, as Write and Text produce, costs only the linear check.
    if (!std::is_sorted(entries.begin(), entries.end(), byPath))
        std::sort(entries.begin(), entries.end(), byPath);
    return entries;
}

} // namespace

std::optional<std::vector<ManifestEntry>> Read(const std::string& setFolder,
                                               const RecordNames& names) {
    // The set-named record is tried first. The first one that opens decides, so a damaged
    // set-named record is not replaced by a task-named one.
    for (const std::string& name : {FileName(names.Set), FileName(names.Task)}) {
        FileLines lines(setFolder + "/" + name);
        if (!lines.IsOpen())
            continue;
        auto entries = ParseLines([&](std::string& line) { return lines.Next(line); });
        // One that cannot be read to its end vouches for nothing.
        return lines.Failed() ? std::nullopt : entries;
    }
    return std::nullopt;
}

std::optional<std::vector<ManifestEntry>> Parse(const std::string& text) {
    size_t at = 0;
    return ParseLines([&](std::string& line) {
        if (at >= text.size())
            return false;
        // A last line without a newline is still read, and a trailing newline adds no empty line
        // because at then passes the end. Example: "h\nA" gives the lines h and A.
        const size_t end = std::min(text.find('\n', at), text.size());
        line.assign(text, at, end - at);
        at = end + 1;
        return true;
    });
}

} // namespace kelvo::SetManifest
