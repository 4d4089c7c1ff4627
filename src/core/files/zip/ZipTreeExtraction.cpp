/*
 * Recreates an archive's members under a folder by walking each name part by part from a
 * descriptor of that folder, opening every step without following links. Members are handled in
 * archive order: folders are made at once, files are extracted into their parent's descriptor, and
 * links are only collected. Once all files are out, the links are created, and only then do the
 * folders made during this run get their archive modes and times, deepest first. The set made_
 * ties these steps together, since folders that already existed are never settled.
 */
#include "files/zip/ZipTreeExtraction.h"

#include "files/zip/ZipMemberRules.h"
#include "util/OwnedFd.h"
#include "util/WorkName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

namespace {

// Splits on '/' and drops empty and "." parts, so "a//./b/" gives {"a", "b"}; ".." stays, because
// ExtractTree refuses names that leave the folder before this runs.
std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    for (size_t start = 0; start < path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start && path.compare(start, end - start, ".") != 0)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

class TreeExtraction {
public:
    TreeExtraction(const ZipReader& reader, const std::string& folder, std::string password)
        : reader_(reader), password_(std::move(password)),
          root_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), folder_(folder) {
        if (root_.Get() < 0)
            throw ZipError("Cannot open the folder " + folder + ": " + std::strerror(errno));
    }

    // Folders, files and links are all counted; a name with no parts left, such as "./", is
    // skipped and not counted.
    size_t Run() {
        size_t extracted = 0;
        for (const ZipMember& member : reader_.Members()) {
            std::vector<std::string> parts = Parts(member.Name);
            if (parts.empty())
                continue;
            if (member.IsFolder()) {
                Open(parts, parts.size());
                folders_.push_back({member.Name, &member});
            } else if (IsLinkMember(member)) {
                links_.push_back({member.Name, &member});
            } else {
                // The last part is the file's own name, so only the parts before it are opened or
                // made.
                const OwnedFd parent = Open(parts, parts.size() - 1);
                reader_.ExtractAt(member, parent.Get(), parts.back(), password_, {},
                                  folder_ + "/" + member.Name);
            }
            ++extracted;
        }
        // Links come after every file so that no file of this archive is written through a link
        // made here.
        for (const auto& [name, member] : links_)
            PutLink(name, *member);
        SettleFolders();
        return extracted;
    }

private:
    // The folder of the first count parts, made where missing (private until
    // settled), never reached through a link.
    OwnedFd Open(const std::vector<std::string>& parts, size_t count) {
        // A duplicate of the root descriptor, so replacing folder step by step never closes root_.
        OwnedFd folder(::dup(root_.Get()));
        std::string path;
        for (size_t i = 0; i < count; ++i) {
            path += (path.empty() ? "" : "/") + parts[i];
            int next = ::openat(folder.Get(), parts[i].c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT) {
                // When mkdirat fails, the second openat still runs and its failure is the one
                // reported; only a folder this call made is recorded, under the path joined the
                // same way SettleFolders joins it.
                if (::mkdirat(folder.Get(), parts[i].c_str(), 0700) == 0)
                    made_.insert(path);
                next = ::openat(folder.Get(), parts[i].c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (next < 0) {
                const int error = errno;
                struct stat info {};
                // O_NOFOLLOW makes openat fail on a link, so the message names that case instead
                // of giving the bare error.
                const bool link =
                    ::fstatat(folder.Get(), parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(info.st_mode);
                throw ZipError(
                    "Cannot create the folder " + folder_ + "/" + path + ": " +
                    (link ? "a link is there, and it is not followed" : std::strerror(error)));
            }
            folder = OwnedFd(next);
        }
        return folder;
    }

    void PutLink(const std::string& name, const ZipMember& member) {
        const std::string text = reader_.Read(member, password_, 64 * 1024);
        const std::vector<std::string> parts = Parts(name);
        const OwnedFd parent = Open(parts, parts.size() - 1);
        // The link is made under a work name beside the final one and renamed over it, so an
        // existing entry of that name is replaced in one step.
        const std::string work = WorkName(parts.back());
        if (::symlinkat(text.c_str(), parent.Get(), work.c_str()) != 0)
            throw ZipError("Cannot create the link " + folder_ + "/" + name + ": " +
                           std::strerror(errno));
        // Only the modification time is set, on the link itself; the access time is left as it is.
        const timespec times[2] = {{0, UTIME_OMIT}, TimeOf(member)};
        ::utimensat(parent.Get(), work.c_str(), times, AT_SYMLINK_NOFOLLOW);
        if (::renameat(parent.Get(), work.c_str(), parent.Get(), parts.back().c_str()) != 0) {
            // The work name is removed so that a failed rename leaves no stray link behind.
            const int error = errno;
            ::unlinkat(parent.Get(), work.c_str(), 0);
            throw ZipError("Cannot create the link " + folder_ + "/" + name + ": " +
                           std::strerror(error));
        }
    }

    // The folders this extraction made get their modes and times last, the
    // deepest first: writing into a folder changes its time.
    void SettleFolders() {
        std::stable_sort(folders_.begin(), folders_.end(), [](const auto& a, const auto& b) {
            return DeeperFirst(a.first, b.first);
        });
        for (const auto& [name, member] : folders_) {
            const std::vector<std::string> parts = Parts(name);
            std::string path;
            // Joined exactly as Open joins its path, so the lookup in made_ matches.
            for (const std::string& part : parts)
                path += (path.empty() ? "" : "/") + part;
            if (!made_.count(path))
                continue;
            // Reopened through Open, so a link that has appeared in place of the folder is still
            // not followed.
            SettleFolder(Open(parts, parts.size()).Get(), FolderModeOf(*member), TimeOf(*member));
        }
    }

    const ZipReader& reader_;
    std::string password_;
    OwnedFd root_;
    std::string folder_;
    std::set<std::string> made_;
    std::vector<std::pair<std::string, const ZipMember*>> folders_, links_;
};

} // namespace

size_t ExtractTree(const ZipReader& reader, const std::string& folder,
                   const std::string& password) {
    // Every name is checked before the root folder is even opened, so one bad name means nothing
    // is written.
    for (const ZipMember& member : reader.Members())
        if (!IsSafeMemberName(member.Name))
            throw ZipError("The archive holds a member that would leave its folder: " +
                           member.Name);
    return TreeExtraction(reader, folder, password).Run();
}

} // namespace kelvo
