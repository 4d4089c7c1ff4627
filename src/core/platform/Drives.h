#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// What a mounted file system is to the user, as drive kinds go.
enum class DriveKind { Removable, Fixed, Optical, Network, Ram, Unknown };

// A mounted file system, which plays the role of a drive.
struct DriveInfo {
    std::string MountPoint;
    std::string Device;       // the source of the mount: /dev/sdb1, //server/share, ...
    std::string FileSystem;   // vfat, ext4, nfs, ...
    std::string DeviceNumber; // "major:minor" of the block device
    std::string Label;        // the volume label, when known
    DriveKind Kind = DriveKind::Unknown;
};

// The entries of a mountinfo text, pseudo file systems (proc, sysfs,
// cgroups, ...) left out; Kind and Label are not filled in.
std::vector<DriveInfo> ParseMountInfo(std::string_view text);

// The mounted drives of this system with their kinds and labels.
std::vector<DriveInfo> MountedDrives();

// The drive a path lives on: the mount with the longest mount point that
// contains it; none when the mount table cannot be read.
std::optional<DriveInfo> DriveOf(const std::string& path);

} // namespace kelvo
