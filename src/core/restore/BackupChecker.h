#pragma once

#include "engine/Masks.h"
#include "files/FolderListing.h"
#include "restore/BackupCheck.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

struct ManifestEntry;
struct StoredSet;
struct ZipMember;

// The check of one task's sets, one after the other: what CheckBackup does.
class BackupChecker {
public:
    BackupChecker(KBT& task, const BackupCheckRequest& request, BackupCheckResult& result)
        : task_(task), request_(request), result_(result) {}

    void Set(const StoredSet& set);

private:
    void Problem(const std::string& where, const std::string& what);
    // Counts bytes read; false once the check is to stop.
    bool Count(size_t bytes);
    std::string Password(PasswordKind kind);

    void PlainSet(const std::string& folder);
    void CompareBytes(const std::string& shown, const ManifestEntry* kept, int64_t size,
                      const std::string& hash);
    static std::string HashNote(const std::optional<std::vector<ManifestEntry>>& record);
    void Compare(const std::string& folder, const ManifestEntry& kept,
                 const std::vector<ManifestEntry>& now);
    // stored is the copy to compare; shown names it in a problem.
    void CompareWithSource(const std::string& source, const std::string& stored,
                           const ManifestEntry* kept, const std::string& shown);
    static const ManifestEntry* Kept(const std::optional<std::vector<ManifestEntry>>& record,
                                     const std::string& path);
    void CompareWithSource(const std::string& source, const ZipMember& member);
    void CompareLinkWithSource(const std::string& source, const std::string& text);
    void Container(const std::string& path, const std::string& shown);
    void Archive(const std::string& path, const std::string& shown, const std::string& password);
    bool AgainstSource(const std::string& stored) const;

    // Against the source: what the newest set does not hold (held answers
    // for a path without its leading "/").
    struct SourceWalk {
        FileFilter Filter;
        std::vector<std::string> Skipped;
        LinkRule Links;
        std::function<bool(const std::string&)> Held;
    };
    void NewInSource(const std::function<bool(const std::string&)>& held);
    void NewBelow(const SourceWalk& walk, const std::string& folder);

    // On an FTP server: files are fetched into the work folder and read there.
    void FtpSet(const StoredSet& set);
    void FtpArchive(const std::string& name);
    void FtpPlain(const std::string& set);
    std::string WorkFile(const std::string& name) const;

    KBT& task_;
    const BackupCheckRequest& request_;
    BackupCheckResult& result_;
    std::optional<std::string> password_, ftpPassword_;
    uint64_t read_ = 0;
    bool sourceWalked_ = false;
};

// A set whose record is missing or damaged.
extern const char* const kNoRecord;
extern const char* const kBytesDiffer;

// Reads a whole file, each piece handed on (false stops); an error text or
// empty.
std::string ReadThrough(const std::string& path,
                        const std::function<bool(const unsigned char*, size_t)>& piece);

} // namespace kelvo
