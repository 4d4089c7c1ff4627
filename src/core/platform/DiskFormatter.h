#pragma once

#include <string>

namespace kelvo {

// Formats the removable disk a backup goes to.
class DiskFormatter {
public:
    virtual ~DiskFormatter() = default;
    // Formats the removable disk that holds the folder as FAT with the label,
    // mounted again where it was. Raises an error with the reason, also when
    // the folder is not on a removable disk: no other disk is ever touched.
    virtual void FormatDriveOf(const std::string& folder, const std::string& label) = 0;
};

// mkfs.fat as root, UDisks2 for everyone else.
DiskFormatter& TheDiskFormatter();

// A FAT file system with the label on a device or a disk image file; raises
// an error with mkfs.fat's message.
void MakeFatFileSystem(const std::string& device, const std::string& label);

} // namespace kelvo
