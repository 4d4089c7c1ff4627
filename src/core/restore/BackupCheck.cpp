/*
 * Checks the stored sets of a backup task by reading every byte they hold. CheckBackup walks the
 * sets with one BackupChecker writing into a shared BackupCheckResult. Set reads each set as files
 * fetched over FTP, plain copies compared with their run's record, a decrypted AES container, or a
 * ZIP whose members are tested against their CRCs. Every read passes its byte count through Count,
 * which reports progress and latches Stopped, and loops end once Stopped is set. Faults go to
 * Problems, differences from current source files to Changed, and one summary line per set to
 * Checked.
 */
#include "restore/BackupCheck.h"

#include "crypto/Container.h"
#include "engine/BackupSet.h"
#include "files/LocalLinks.h"
#include "files/SetManifest.h"
#include "files/zip/ZipReader.h"
#include "platform/FileSystem.h"
#include "restore/BackupChecker.h"
#include "restore/BackupLocation.h"
#include "restore/StoredSets.h"
#include "task/KBT.h"
#include "util/ContentHash.h"
#include "util/PathText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <zlib.h>

namespace kelvo {

namespace {

// Reads go in pieces of 1 MiB.
constexpr size_t kChunk = 1 << 20;

bool SameBytes(const std::string& a, const std::string& b) {
    // b is read alongside a, in pieces of the size ReadThrough hands over; the first short read or
    // mismatch stops both.
    FILE* other = std::fopen(b.c_str(), "rb");
    if (!other)
        return false;
    bool same = true;
    std::string buffer(kChunk, '\0');
    ReadThrough(a, [&](const unsigned char* data, size_t size) {
        same = std::fread(buffer.data(), 1, size, other) == size &&
               std::memcmp(buffer.data(), data, size) == 0;
        return same;
    });
    // b must then be at its end, so a b longer than a counts as different.
    same = same && std::fgetc(other) == EOF;
    std::fclose(other);
    return same;
}

// A member that does not open with the password other members opened with
// is damaged, and the reader's text says how.
std::string Damage(const ZipMember& member, const std::string& error, bool passwordProven) {
    // The text is left as it is unless the member is encrypted, an earlier member opened with this
    // password, and the reader reports "Wrong password"; a failure before any member opened keeps
    // the reader's text, as the password is not yet proven.
    if (!member.Encrypted || !passwordProven || error.rfind("Wrong password", 0) != 0)
        return error;
    if (error.find("CRC") != std::string::npos)
        return "is damaged: its CRC does not match";
    if (error.rfind("Wrong password, or", 0) == 0)
        return "is damaged: it does not decompress";
    return "is damaged: its encryption header does not fit the password the other members open "
           "with";
}

// Split sets: the volume a member begins in.
std::string Volume(const std::string& path, const ZipMember& member) {
    // Drops the last four characters of the archive name; Disk counts from 0, so member.Disk 2 in
    // "set.zip" names "set.z03", and the note appears only when that file exists.
    const std::string stem = path.substr(0, path.size() - 4);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".z%02u", member.Disk + 1);
    return IsRegularFile(stem + suffix) ? " (begins in volume " + NameOfPath(stem + suffix) + ")"
                                        : "";
}

} // namespace

// Problem texts also used by the FTP check.
const char* const kBytesDiffer = "holds other bytes than its run wrote";
const char* const kNoRecord = "has no record of what its run wrote (a set of an older version, or "
                              "of a run that did not end well): its files cannot be checked "
                              "against it";

std::string ReadThrough(const std::string& path,
                        const std::function<bool(const unsigned char*, size_t)>& piece) {
    // Answers an empty string on success and the errno text when the file cannot be opened or
    // read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    std::string buffer(kChunk, '\0');
    std::string failure;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failure = std::strerror(errno);
        // Ends at the end of the file, on a read error, or when piece answers false; a stop asked
        // by piece is not a failure.
        if (got <= 0 ||
            !piece(reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<size_t>(got)))
            break;
    }
    ::close(fd);
    return failure;
}

void BackupChecker::Set(const StoredSet& set) {
    // Whatever stops the check of a set (a server gone, a folder that cannot
    // be listed) is a problem of that set, never a sound one.
    try {
        // FTP destinations come first, then plain folders, then AES containers; anything else is
        // read as a ZIP archive.
        if (task_.FDestination.rb == kFtpServer)
            FtpSet(set);
        else if (!BackupLocation::IsArchive(task_))
            PlainSet(set.Path);
        else if (task_.FDestination.Archive.FSecurity == "AES")
            Container(set.Path, set.Path);
        else
            Archive(set.Path, set.Path, Password(PasswordKind::ZipSecurity));
    } catch (const std::exception& error) {
        // The set's problem carries the exception's text, and CheckBackup still goes on to the
        // next set.
        Problem(set.Path, std::string("cannot be checked: ") + error.what());
    }
}

void BackupChecker::Problem(const std::string& where, const std::string& what) {
    result_.Problems.push_back({where, what});
}

bool BackupChecker::Count(size_t bytes) {
    // read_ is the running total over all sets, so Progress sees 1048576 after the first 1 MiB
    // piece and 2097152 after the second.
    read_ += bytes;
    // Once set, Stopped stays set: a later true from Progress does not resume the check.
    if (request_.Progress && !request_.Progress(read_))
        result_.Stopped = true;
    return !result_.Stopped;
}

std::string BackupChecker::Password(PasswordKind kind) {
    const TAr& archive = task_.FDestination.Archive;
    // The task's stored password is used when the archive has no security or a password is stored.
    if (archive.FSecurity.empty() || !archive.FPassword.empty())
        return archive.FPassword;
    // Asks at most once per check: the answer, or an empty string when none is given, is kept for
    // every later call, whatever kind that call names.
    if (!password_ && request_.AskPassword)
        password_ = request_.AskPassword(kind).value_or("");
    return password_.value_or("");
}

// What a set keeps at its top beside the data is not compared with a source.
bool BackupChecker::AgainstSource(const std::string& stored) const {
    const std::string& name = task_.FGeneral.Name;
    // Nothing is compared unless the request asks for it; the task file, the set's records,
    // Registry.reg and everything under Plug are never compared.
    return request_.AgainstSource && stored != name + ".kbt" &&
           !SetManifest::IsRecord(stored, RecordOf(task_)) && stored != "Registry.reg" &&
           stored != "Plug" && !stored.starts_with("Plug/");
}

// Plain copies: the record of the run, then every file read through.
void BackupChecker::PlainSet(const std::string& folder) {
    // Without the folder, nothing else of the set is checked.
    if (!IsDirectory(folder)) {
        Problem(folder, "the set is not there");
        return;
    }
    const std::vector<ManifestEntry> now = SetManifest::ListSet(folder, RecordOf(task_));
    const auto record = SetManifest::Read(folder, RecordOf(task_));
    // Without a record the files are still read through, so unreadable ones are reported, but
    // nothing is compared with what the run wrote.
    if (!record)
        Problem(folder, kNoRecord);
    // Every record entry is checked for presence, size and time before any byte is read.
    for (const ManifestEntry& kept : record.value_or(std::vector<ManifestEntry>{}))
        Compare(folder, kept, now);
    int64_t bytes = 0;
    for (const ManifestEntry& entry : now) {
        // A stopped check adds no Checked line for this set.
        if (result_.Stopped)
            return;
        const std::string path = folder + "/" + entry.Path;
        // A link is kept as a link: its text is all there is to it.
        if (const std::optional<std::string> text = ReadLink(path)) {
            if (AgainstSource(entry.Path))
                CompareLinkWithSource("/" + entry.Path, *text);
            continue;
        }
        ContentHash hash;
        const std::string failure = ReadThrough(path, [&](const unsigned char* data, size_t size) {
            hash.Update(data, size);
            return Count(size);
        });
        // A file that cannot be read is reported, and its bytes are not compared.
        if (!failure.empty())
            Problem(path, "cannot be read: " + failure);
        else
            CompareBytes(path, Kept(record, entry.Path), entry.Size, hash.Hex());
        // The listed size is added even for a file that could not be read.
        bytes += entry.Size;
        if (AgainstSource(entry.Path))
            CompareWithSource("/" + entry.Path, path, Kept(record, entry.Path), path);
    }
    result_.Checked.push_back(folder + ": " + std::to_string(now.size()) + " files, " +
                              std::to_string(bytes) + " bytes read" + HashNote(record));
    // Source files the set lacks are reported by NewInSource; the predicate tells it which paths
    // the set holds.
    NewInSource([&](const std::string& path) { return SetManifest::Find(now, path) != nullptr; });
}

// A copy of the size its run wrote whose bytes are others than it wrote.
void BackupChecker::CompareBytes(const std::string& shown, const ManifestEntry* kept, int64_t size,
                                 const std::string& hash) {
    // Compared only when the record has a hash and the sizes match, since a different size is
    // already reported by Compare.
    if (kept && !kept->Hash.empty() && kept->Size == size && kept->Hash != hash)
        Problem(shown, kBytesDiffer);
}

// A record of an earlier version vouches for sizes and times alone.
std::string BackupChecker::HashNote(const std::optional<std::vector<ManifestEntry>>& record) {
    // No note without a record, with an empty one, or when any entry carries a hash.
    if (!record)
        return {};
    for (const ManifestEntry& entry : *record)
        if (!entry.Hash.empty())
            return {};
    return record->empty() ? std::string()
                           : " (its record holds no content hashes: sizes and times compared)";
}

void BackupChecker::Compare(const std::string& folder, const ManifestEntry& kept,
                            const std::vector<ManifestEntry>& now) {
    const ManifestEntry* found = SetManifest::Find(now, kept.Path);
    const std::string path = folder + "/" + kept.Path;
    // One problem per file, the first that applies: missing, then size, then modification time.
    if (!found)
        Problem(path, "is missing");
    else if (found->Size != kept.Size)
        Problem(path, "is " + std::to_string(found->Size) + " bytes; the run wrote " +
                          std::to_string(kept.Size));
    else if (found->ModifiedNs != kept.ModifiedNs)
        Problem(path, "was changed after the run that wrote it");
}

void BackupChecker::CompareWithSource(const std::string& source, const std::string& stored,
                                      const ManifestEntry* kept, const std::string& shown) {
    // A source file that is gone counts as a change of the source, not as a problem of the backup.
    if (!IsRegularFile(source)) {
        result_.Changed.push_back("gone from the source: " + source);
        return;
    }
    // Sizes are compared first, so SameBytes reads nothing when they differ.
    if (FileSize(source) == FileSize(stored) && SameBytes(source, stored))
        return;
    // A copy keeps its file's time: when the file still has the time the
    // run recorded, it did not change; the copy did.
    struct stat info {};
    const int64_t seconds = ::stat(source.c_str(), &info) == 0 ? info.st_mtim.tv_sec : -1;
    // Compared in whole seconds: a ModifiedNs of 5000000000 matches an st_mtim.tv_sec of 5, and a
    // failed stat gives -1.
    if (kept && kept->ModifiedNs / 1000000000 == seconds && kept->Size == FileSize(source))
        Problem(shown, "differs from " + source + ", which has not changed since the run");
    else
        result_.Changed.push_back("changed since the backup: " + source);
}

void BackupChecker::CompareLinkWithSource(const std::string& source, const std::string& text) {
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is gone is still found.
    if (::lstat(source.c_str(), &info) != 0)
        result_.Changed.push_back("gone from the source: " + source);
    else if (ReadLink(source) != text)
        result_.Changed.push_back("changed since the backup: " + source);
}

void BackupChecker::CompareWithSource(const std::string& source, const ZipMember& member) {
    if (!IsRegularFile(source)) {
        result_.Changed.push_back("gone from the source: " + source);
        return;
    }
    // Starts from zlib's initial CRC and folds in each piece of the source; both the size and the
    // CRC must match the member's.
    uLong crc = crc32(0, nullptr, 0);
    ReadThrough(source, [&](const unsigned char* data, size_t size) {
        crc = crc32_z(crc, data, size);
        return true;
    });
    if (static_cast<uint64_t>(FileSize(source)) != member.Size || crc != member.Crc)
        result_.Changed.push_back("changed since the backup: " + source);
}

// A new container proves itself by its authentication, an old one only by
// the archive inside; both are opened in the work folder.
void BackupChecker::Container(const std::string& path, const std::string& shown) {
    if (!IsRegularFile(path)) {
        Problem(shown, "the container is not there");
        return;
    }
    // The container is decrypted into a file named after the archive folder inside the work
    // folder, and that file is removed afterwards.
    const std::string inside = WorkFile(task_.FGeneral.ArchiveFolderName + ".check.zip");
    const std::string password = Password(PasswordKind::Decryption);
    uint64_t last = 0;
    std::string failure;
    try {
        // DecryptArchiveTo reports a running total, and Count gets the growth since the last
        // report: reports of 3 MiB and then 5 MiB count 3 MiB and then 2 MiB.
        failure = DecryptArchiveTo(path, inside, password, [&](uint64_t done, uint64_t) {
            const bool going = Count(static_cast<size_t>(done - last));
            last = done;
            return going;
        });
    } catch (const ContainerStopped&) {
        // A stop asked through Count ends the check of this container with no problem recorded.
        return;
    }
    // The archive inside is sealed with the same password.
    if (failure.empty() && !result_.Stopped)
        Archive(inside, shown, password);
    else if (!result_.Stopped)
        Problem(shown, failure);
    ::unlink(inside.c_str());
}

void BackupChecker::Archive(const std::string& path, const std::string& shown,
                            const std::string& password) {
    std::unique_ptr<ZipReader> reader;
    try {
        // An archive that cannot be opened is one problem for the whole archive.
        reader = std::make_unique<ZipReader>(path);
    } catch (const std::exception& error) {
        Problem(shown, error.what());
        return;
    }
    size_t files = 0, opened = 0;
    for (const ZipMember& member : reader->Members()) {
        // Folders hold no bytes to test; after a stop, the remaining members are passed over.
        if (member.IsFolder() || result_.Stopped)
            continue;
        ++files;
        try {
            // Each member is read through its CRC, and its bytes are counted through Count.
            reader->TestMember(member, password, [&](size_t size) { return Count(size); });
        } catch (const ZipCancelled&) {
            // A stop during the read ends the archive's check without a summary line.
            return;
        } catch (const std::exception& error) {
            // The problem names the member and, for split sets, the volume it begins in; opened >
            // 0 tells Damage that the password has already opened a member.
            Problem(shown + ": " + member.Name + Volume(path, member),
                    Damage(member, error.what(), opened > 0));
            continue;
        }
        // Only encrypted members count, since only they prove the password.
        opened += member.Encrypted;
        if (AgainstSource(member.Name))
            CompareWithSource("/" + member.Name, member);
    }
    result_.Checked.push_back(shown + ": " + std::to_string(files) +
                              " members read through their CRC");
    // The names of all members, folders included, tell NewInSource which source paths the archive
    // holds.
    if (request_.AgainstSource) {
        std::unordered_set<std::string> names;
        for (const ZipMember& member : reader->Members())
            names.insert(member.Name);
        NewInSource([&](const std::string& path) { return names.count(path) > 0; });
    }
}

const ManifestEntry* BackupChecker::Kept(const std::optional<std::vector<ManifestEntry>>& record,
                                         const std::string& path) {
    // Null when there is no record or when it lacks the path.
    return record ? SetManifest::Find(*record, path) : nullptr;
}

std::string BackupChecker::WorkFile(const std::string& name) const {
    return ChildPath(request_.WorkFolder, name);
}

BackupCheckResult CheckBackup(KBT& task, const BackupCheckRequest& request) {
    BackupCheckResult result;
    // The checker writes into result directly.
    BackupChecker checker(task, request, result);
    std::vector<StoredSet> sets = StoredSets(task);
    // Without AllSets, only the first set StoredSets lists is checked; an empty list stays empty.
    if (!request.AllSets)
        sets.resize(std::min<size_t>(sets.size(), 1));
    for (const StoredSet& set : sets) {
        // A stop ends the walk before the next set.
        if (result.Stopped)
            break;
        checker.Set(set);
    }
    return result;
}

} // namespace kelvo
