/*
 * Keeps a ZIP archive path and a queue of disk files to put in it. Add walks the members of the
 * archive on disk in their stored order and, through one ZipWriter, either copies each member as
 * stored or writes the queued file of that name in its place. It then appends the queued names the
 * archive lacked. Member reads go through a ZipReader that is opened lazily and dropped at each
 * Add.
 */
#include "files/zip/ZipArchiveFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

// Only a regular file counts, so a folder or a missing path at the archive's place means there is
// no archive to read.
bool IsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

SystemTime TimeOf(const timespec& time) {
    return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

int64_t Seconds(SystemTime when) {
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

} // namespace

ZipArchiveFile::ZipArchiveFile(ZipArchiveSettings settings) : settings_(std::move(settings)) {}

// Strips every leading slash, not just one: "//usr/lib" gives "usr/lib", and a path made only of
// slashes gives an empty name.
std::string ZipArchiveFile::MemberName(const std::string& path) {
    const size_t start = path.find_first_not_of('/');
    return start == std::string::npos ? std::string() : path.substr(start);
}

void ZipArchiveFile::Queue(std::string source, std::string name, bool link) {
    list_.push_back({std::move(source), std::move(name), link});
}

bool ZipArchiveFile::Unchanged(const ZipListEntry& entry, const ZipMember& member,
                               const ZipReader& base) const {
    struct stat info {};
    const bool storedLink = (member.UnixMode & 0170000) == 0120000;
    // Folder members are always rewritten. So is any member whose source cannot be stat'ed, whose
    // link type differs from the stored mode, or whose byte count differs; a link is measured with
    // lstat, by the length of its text.
    if (member.IsFolder() ||
        (entry.Link ? ::lstat(entry.Source.c_str(), &info) : ::stat(entry.Source.c_str(), &info)) !=
            0 ||
        entry.Link != storedLink || static_cast<uint64_t>(info.st_size) != member.Size)
        return false;
    // A DOS time has two-second steps.
    const int64_t difference = std::llabs(info.st_mtim.tv_sec - Seconds(member.Modified));
    // With an exact stored time the seconds must match; otherwise one second either way passes, so
    // a file modified at 12:00:03 matches a stored 12:00:02.
    if (difference > (member.ExactTime ? 0 : 1))
        return false;
    // Copied as stored it keeps its encryption: only with the same password.
    return member.Encrypted ? base.PasswordFits(member, settings_.Password)
                            : settings_.Password.empty();
}

void ZipArchiveFile::AddLink(ZipWriter& writer, const ZipListEntry& entry, ZipProgress* progress) {
    // A link travels as its text, with the mode that tells unzip it is one.
    struct stat info {};
    std::string text(4096, '\0');
    const ssize_t length = ::lstat(entry.Source.c_str(), &info) == 0
                               ? ::readlink(entry.Source.c_str(), text.data(), text.size())
                               : -1;
    if (length < 0) { // gone since it was listed, as a file may be
        if (progress)
            progress->Skipped(entry.Source, std::strerror(errno));
        return;
    }
    text.resize(static_cast<size_t>(length));
    writer.AddData(text, {entry.Name, TimeOf(info.st_mtim), 0120777, 0});
}

ZipResult ZipArchiveFile::Add(ZipProgress* progress) {
    // Dropped before the archive is rewritten, so Reader reopens the new archive when it is next
    // asked.
    reader_.reset();
    std::unique_ptr<ZipReader> base;
    if (IsFile(settings_.Path))
        base = std::make_unique<ZipReader>(settings_.Path);
    ZipWriterSettings writing{settings_.Password, settings_.VolumeSize, settings_.Prefix,
                              settings_.Threads};
    ZipWriter writer(settings_.Path, writing);
    // Maps each name to its queued entry; an entry is erased once it is written, so no name is
    // written twice.
    std::map<std::string, const ZipListEntry*> listed;
    for (const ZipListEntry& entry : list_)
        listed[entry.Name] = &entry; // the last one of a name counts
    auto add = [&](const ZipListEntry& entry) {
        if (entry.Link)
            return AddLink(writer, entry, progress);
        if (entry.Name.empty() || entry.Name.back() != '/')
            return writer.AddFile(entry.Source, entry.Name, settings_.Level);
        // A folder queued as such, kept as a folder member with its mode and time.
        struct stat info {};
        ZipMemberInfo folder{entry.Name, {}, 040755, 0};
        if (::stat(entry.Source.c_str(), &info) == 0) {
            folder.Modified = TimeOf(info.st_mtim);
            folder.UnixMode = info.st_mode;
        }
        writer.AddFolder(folder);
    };
    // Existing members keep their order: an unqueued or unchanged member is copied as stored, and
    // a changed queued one is written from disk in the member's place.
    if (base) {
        for (const ZipMember& member : base->Members()) {
            const auto found = listed.find(member.Name);
            if (found == listed.end() || Unchanged(*found->second, member, *base))
                writer.AddRaw(*base, member);
            else
                add(*found->second);
            if (found != listed.end())
                listed.erase(found);
        }
    }
    // Then come the names the archive lacked, in queue order; when a name was queued twice, only
    // the later entry passes the pointer check, so it wins and sits where it was queued.
    for (const ZipListEntry& entry : list_) {
        const auto found = listed.find(entry.Name);
        if (found != listed.end() && found->second == &entry) {
            add(entry);
            listed.erase(found);
        }
    }
    // If Finish throws, the queue and the recorded volumes stay as they were.
    ZipResult result = writer.Finish(progress);
    volumes_ = result.Volumes;
    list_.clear();
    return result;
}

// Opened on first use and kept; it stays nullptr while no regular file lies at the path, and the
// path is checked again on each call until one does.
const ZipReader* ZipArchiveFile::Reader() {
    if (!reader_ && IsFile(settings_.Path))
        reader_ = std::make_unique<ZipReader>(settings_.Path);
    return reader_.get();
}

const std::vector<ZipMember>& ZipArchiveFile::Members() {
    static const std::vector<ZipMember> none;
    const ZipReader* reader = Reader();
    return reader ? reader->Members() : none;
}

bool ZipArchiveFile::HasMember(const std::string& name) {
    const ZipReader* reader = Reader();
    return reader && reader->Find(name);
}

std::string ZipArchiveFile::ReadMember(const std::string& name) {
    const ZipReader* reader = Reader();
    const ZipMember* member = reader ? reader->Find(name) : nullptr;
    // Thrown both when there is no archive and when the archive lacks the name.
    if (!member)
        throw ZipError("The archive " + settings_.Path + " has no member " + name);
    return reader->Read(*member, settings_.Password);
}

uint64_t ZipArchiveFile::ArchiveSize() const {
    // Uses the volumes of the last Add, or the single path when none were recorded; a file that
    // cannot be stat'ed counts as zero bytes.
    std::vector<std::string> files = volumes_;
    if (files.empty())
        files.push_back(settings_.Path);
    uint64_t size = 0;
    for (const std::string& file : files) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0)
            size += static_cast<uint64_t>(info.st_size);
    }
    return size;
}

} // namespace kelvo
