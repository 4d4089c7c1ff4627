/*
 * Lists the mounted file systems with a kind and a label for each, and finds the mount that holds
 * a path. ParseMountInfo turns /proc/self/mountinfo text into drives and drops pseudo file
 * systems. MountedDrives sets the kind from the file system type, the device name and the sysfs
 * removable flags, and the label from /dev/disk/by-label. DriveOf resolves the path and picks the
 * longest mount point that contains it.
 */
#include "platform/Drives.h"

#include "platform/FileIO.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <unistd.h>

namespace kelvo {

namespace {

// The kernel writes blanks, tabs, newlines and backslashes of paths as octal.
std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // For example, "/mnt/my\040disk" becomes "/mnt/my disk", since octal 040 is a blank; a
        // backslash not followed by a digit is kept as it is.
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += static_cast<char>(
                std::strtol(std::string(text.substr(i + 1, 3)).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsPseudo(const std::string& type) {
    static const char* const pseudo[] = {
        "proc",       "sysfs",    "devtmpfs",  "devpts",  "cgroup",      "cgroup2",
        "securityfs", "debugfs",  "tracefs",   "pstore",  "bpf",         "mqueue",
        "hugetlbfs",  "configfs", "fusectl",   "autofs",  "binfmt_misc", "efivarfs",
        "rpc_pipefs", "nsfs",     "selinuxfs", "overlay", "squashfs",    "ramfs"};
    return std::find(std::begin(pseudo), std::end(pseudo), type) != std::end(pseudo);
}

bool IsNetwork(const std::string& type) {
    static const char* const network[] = {"nfs",   "nfs4",       "cifs", "smb3",
                                          "smbfs", "fuse.sshfs", "9p",   "afs"};
    return std::find(std::begin(network), std::end(network), type) != std::end(network);
}

std::string ReadLine(const std::string& path) {
    const auto text = ReadWholeFile(path);
    if (!text)
        return {};
    return text->substr(0, text->find('\n'));
}

// Removable when the disk says so, for a partition the disk it is on.
bool RemovableBlock(const std::string& number) {
    char real[PATH_MAX];
    const std::string link = "/sys/dev/block/" + number;
    // /sys/dev/block/<major:minor> links to the device's sysfs folder; a number that does not
    // resolve counts as not removable.
    if (!::realpath(link.c_str(), real))
        return false;
    const std::string device = real;
    if (ReadLine(device + "/removable") == "1")
        return true;
    // A partition's folder holds a partition file and sits inside its disk's folder, so
    // .../sda/sda1 asks .../sda/removable.
    return ReadWholeFile(device + "/partition") &&
           ReadLine(device.substr(0, device.rfind('/')) + "/removable") == "1";
}

DriveKind KindOf(const DriveInfo& drive) {
    // Order matters: network and tmpfs are decided by type first, then optical by device name or
    // disc file system, and last any other /dev device by its removable flag.
    if (IsNetwork(drive.FileSystem))
        return DriveKind::Network;
    if (drive.FileSystem == "tmpfs")
        return DriveKind::Ram;
    if (drive.Device.rfind("/dev/sr", 0) == 0 || drive.FileSystem == "iso9660" ||
        drive.FileSystem == "udf")
        return DriveKind::Optical;
    if (drive.Device.rfind("/dev/", 0) == 0)
        return RemovableBlock(drive.DeviceNumber) ? DriveKind::Removable : DriveKind::Fixed;
    return DriveKind::Unknown;
}

// The labels of /dev/disk/by-label, by the device they name.
std::string LabelOf(const std::string& device) {
    DIR* dir = ::opendir("/dev/disk/by-label");
    if (!dir)
        return {};
    std::string label;
    char real[PATH_MAX];
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string link = "/dev/disk/by-label/" + name;
        // Resolved paths are compared, so a label link that points to ../../sdb1 matches
        // /dev/sdb1.
        if (name != "." && name != ".." && ::realpath(link.c_str(), real) && device == real) {
            label = name;
            // udev writes blanks as \x20.
            for (size_t at; (at = label.find("\\x20")) != std::string::npos;)
                label.replace(at, 4, " ");
            break;
        }
    }
    ::closedir(dir);
    return label;
}

} // namespace

std::vector<DriveInfo> ParseMountInfo(std::string_view text) {
    std::vector<DriveInfo> drives;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, number, root, mountPoint, skip;
        // The five fields read are the mount id, parent id, major:minor, root in the file system
        // and mount point; the mount options and any optional fields are then skipped by the loop
        // below.
        if (!(fields >> id >> parent >> number >> root >> mountPoint))
            continue;
        // Optional fields end at "-", then the type and the source.
        while (fields >> skip && skip != "-") {
        }
        std::string type, source;
        // A line with no "-", or with no type and source after it, is dropped, as is any pseudo
        // file system.
        if (skip != "-" || !(fields >> type >> source) || IsPseudo(type))
            continue;
        DriveInfo drive;
        drive.MountPoint = Unescape(mountPoint);
        drive.Device = Unescape(source);
        drive.FileSystem = type;
        drive.DeviceNumber = number;
        drives.push_back(std::move(drive));
    }
    return drives;
}

std::vector<DriveInfo> MountedDrives() {
    const auto text = ReadWholeFile("/proc/self/mountinfo");
    std::vector<DriveInfo> drives = text ? ParseMountInfo(*text) : std::vector<DriveInfo>{};
    for (DriveInfo& drive : drives) {
        drive.Kind = KindOf(drive);
        if (drive.Device.rfind("/dev/", 0) == 0) {
            char real[PATH_MAX];
            // The device is resolved first, so a device given through a link still finds its
            // label.
            drive.Label = LabelOf(::realpath(drive.Device.c_str(), real) ? real : drive.Device);
        }
    }
    return drives;
}

std::optional<DriveInfo> DriveOf(const std::string& path) {
    char real[PATH_MAX];
    // A path that cannot be resolved, for example one not yet made, is matched as given.
    const std::string full = ::realpath(path.c_str(), real) ? real : path;
    std::optional<DriveInfo> best;
    for (DriveInfo& drive : MountedDrives()) {
        const std::string& at = drive.MountPoint;
        // The prefix must end at a whole path part: /mnt/data contains /mnt/data/x but not
        // /mnt/database.
        const bool contains = at == "/" || full == at ||
                              (full.compare(0, at.size(), at) == 0 && full[at.size()] == '/');
        // A later mount over the same point hides the earlier one.
        if (contains && (!best || at.size() >= best->MountPoint.size()))
            best = std::move(drive);
    }
    return best;
}

} // namespace kelvo
