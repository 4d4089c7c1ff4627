/*
 * Keeps a set of folder trees under watch and calls the report function with the root folder whose
 * tree changed. Watch first closes any earlier watch. It then opens an inotify descriptor and an
 * eventfd, and walks each root with AddTree so every folder beneath it gets a watch mapped to its
 * path and root. Finally it starts Loop on a thread, which passes each event to Handle. Stop wakes
 * that thread through the eventfd, joins it and only then closes the descriptors and clears the
 * map, so watches_ is used by one thread at a time.
 */
#include "platform/FolderMonitor.h"
#include "util/PathText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace kelvo {

namespace {

// The events that count as a change; IN_DELETE_SELF and IN_MOVE_SELF catch a watched folder itself
// going away or being moved.
constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

// inotify watches one folder each: every folder below a watched one gets a
// watch of its own that reports the watched folder.
class InotifyFolderMonitor : public FolderMonitor {
public:
    ~InotifyFolderMonitor() override { Stop(); }

    void Watch(const std::vector<std::string>& folders, Report report) override {
        // Stopping first lets a second Watch call replace the earlier thread, descriptors and
        // watches.
        Stop();
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // If either descriptor failed, Stop closes the one that did open and no thread starts, so
        // nothing is ever reported.
        if (inotify_ < 0 || wake_ < 0) {
            Stop();
            return;
        }
        report_ = std::move(report);
        for (const std::string& folder : folders)
            AddTree(WithoutTrailingSlash(folder), WithoutTrailingSlash(folder));
        // The thread starts only after every tree is added, because AddTree and Handle share
        // watches_ without a lock.
        thread_ = std::thread(&InotifyFolderMonitor::Loop, this);
    }

    void Stop() override {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            (void)!::write(wake_, &one, sizeof one);
            thread_.join();
        }
        // The descriptors are closed only after the join, so Loop never polls a closed one;
        // closing the inotify descriptor also drops all its watches in the kernel.
        for (int* fd : {&inotify_, &wake_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        watches_.clear();
    }

private:
    struct Watched {
        // path is the folder the watch is on; root is the folder given to Watch that is reported
        // for it.
        std::string path, root;
    };

    void AddTree(const std::string& path, const std::string& root) {
        // IN_ONLYDIR makes the call fail for anything but a folder; on any failure that folder and
        // everything below it stay unwatched.
        const int wd = ::inotify_add_watch(inotify_, path.c_str(), kChanges | IN_ONLYDIR);
        if (wd < 0)
            return;
        // Watching a path that is already watched yields the same descriptor, so the entry is
        // simply overwritten.
        watches_[wd] = {path, root};
        for (const std::string& folder : SubFolders(path))
            AddTree(ChildPath(path, folder), root);
    }

    // The folders in a folder; links are not followed, so a link that
    // leads back up cannot make the walk endless.
    static std::vector<std::string> SubFolders(const std::string& path) {
        std::vector<std::string> folders;
        DIR* dir = ::opendir(path.c_str());
        if (!dir)
            return folders;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat info {};
            // d_type is used when the file system fills it in. For DT_UNKNOWN, fstatat with
            // AT_SYMLINK_NOFOLLOW decides, so a link to a folder never counts as a folder.
            const bool folder =
                entry->d_type == DT_DIR ||
                (entry->d_type == DT_UNKNOWN &&
                 ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISDIR(info.st_mode));
            if (folder)
                folders.push_back(name);
        }
        ::closedir(dir);
        return folders;
    }

    void Loop() {
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            // The wake descriptor wins: once Stop has written to it, events still queued are
            // dropped.
            if (fds[1].revents)
                return;
            const ssize_t size = ::read(inotify_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                Handle(*event);
                // Each record is a fixed header followed by len bytes of padded name; for example,
                // len 16 moves on by sizeof(inotify_event) + 16.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    void Handle(const inotify_event& event) {
        // When the kernel queue overflowed, events were lost, so each root is reported once, made
        // unique through the map.
        if (event.mask & IN_Q_OVERFLOW) {
            std::map<std::string, bool> roots;
            for (const auto& [wd, watched] : watches_)
                roots[watched.root] = true;
            for (const auto& [root, unused] : roots)
                report_(root);
            return;
        }
        const auto found = watches_.find(event.wd);
        if (found == watches_.end())
            return;
        // Copied, because the erase below destroys the map entry.
        const Watched watched = found->second;
        // IN_IGNORED arrives once a watch is gone, for example when its folder was deleted, so the
        // entry is dropped.
        if (event.mask & IN_IGNORED)
            watches_.erase(found);
        // A folder made or moved in is watched from now on, with what it holds.
        if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) && event.len > 0)
            AddTree(ChildPath(watched.path, event.name), watched.root);
        // Every event on a known watch reports its root, IN_IGNORED included.
        report_(watched.root);
    }

    int inotify_ = -1, wake_ = -1;
    Report report_;
    std::map<int, Watched> watches_;
    std::thread thread_;
};

} // namespace

std::unique_ptr<FolderMonitor> MakeFolderMonitor() {
    return std::make_unique<InotifyFolderMonitor>();
}

} // namespace kelvo
