#pragma once

#include "files/Stream.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace kelvo {

constexpr size_t kCopyChunk = 131072;

// Creates the folder and every missing folder above it with mode (before
// the umask); false when one cannot be created. made, when given, hears
// of each folder made, the highest first.
bool MakeFolders(const std::string& path, mode_t mode = 0755,
                 std::vector<std::string>* made = nullptr);
// A folder made where the original's permissions are not known.
constexpr mode_t kPrivateFolder = 0700;
// A folder's copy takes the original's permissions: a folder others may not
// enter stays so in the backup and once restored. The owner keeps every
// right, so that the program can fill it; others never get write access to
// a copy. Nothing happens unless both are folders.
void KeepFolderMode(const std::string& original, const std::string& copy);
// Deletes the folder with everything below it: files first, then the
// subfolders depth-first, then the folder. False when something stayed. A
// link is never followed: one in the folder's place is removed itself.
bool RemoveTree(const std::string& path);
// The links on the way from base (trusted) down to path are taken out, each
// the link itself: a backup is never written through a link planted where
// one of its folders goes. Answers the links removed.
std::vector<std::string> RemoveLinksBelow(const std::string& base, const std::string& path);

enum class CopyResult { Done, CannotCreate, WriteFailed, ReadFailed, Cancelled };

// Copies the stream from its start into a temporary file beside target in
// chunks of kCopyChunk bytes, calling chunk after each (false cancels), and
// renames it into place when complete; on failure the temporary file is
// removed and an earlier target stays as it was. A stream of a file gives
// the copy its mode and times. A file that replaces an earlier one is synced
// before the rename, so that a crash never leaves a lost copy where a good
// one was; new files are left to the caller's FlushFileSystem at the end of
// its run.
CopyResult CopyToFile(TStream& stream, const std::string& target,
                      const std::function<bool(size_t bytes)>& chunk);
// The same with the target named in an open folder: a walk that copies a
// folder's files saves looking up the whole path for each of them.
CopyResult CopyToFileAt(TStream& stream, int folder, const std::string& name,
                        const std::function<bool(size_t bytes)>& chunk);
// Why the last copy of this thread that did not finish failed: the side
// ("source" or "destination") and the system's reason.
struct CopyFailure {
    std::string Side, Reason;
    int Error = 0;
};
const CopyFailure& LastCopyFailure();
// Records a failure before a copy began (the source would not open); an
// error of 0 forgets the last one.
void NoteCopyFailure(const char* side, int error);
// While one lives, this thread's copies compute the content hash of the
// bytes they write (the set's record keeps it).
class CopyHashing {
public:
    CopyHashing();
    ~CopyHashing();
    CopyHashing(const CopyHashing&) = delete;
    CopyHashing& operator=(const CopyHashing&) = delete;
};
// The content hash of this thread's last complete copy made while hashing,
// handed over once; empty otherwise.
std::string TakeCopyHash();
// The facts of this thread's last complete copy made while hashing, as its
// file system keeps them (FAT rounds times), asked of the open file; handed
// over once.
std::optional<struct stat> TakeCopyFacts();
// The content hash of a whole file; none when it cannot be read.
std::optional<std::string> HashOfFile(const std::string& path);
// The next copy of this thread must have this content hash (empty: none):
// one with other bytes fails with kOtherBytes and leaves the target as it
// was. The copy after it expects nothing again.
void ExpectCopyHash(std::string hash);
inline constexpr const char* kOtherBytes = "its copy holds other bytes than its run wrote";
// "source: No such file or directory"-like text of LastCopyFailure; empty
// when none is known.
std::string LastCopyFailureText();

// A folder opened for the *At functions, -1 when it cannot be.
int OpenFolder(const std::string& path);

} // namespace kelvo
