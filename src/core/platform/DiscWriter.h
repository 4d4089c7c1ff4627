#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

// A CD/DVD writer and the image of the next session on its disc. The image
// starts as the tree of the disc's last session; the engine changes it and
// writes it as a new session that leaves the disc open. Erasing and writing
// run in the background: Busy() is polled, Error() tells how they ended.
// Paths in the image are "/"-separated from its root; lookups ignore case.
class DiscWriter {
public:
    virtual ~DiscWriter() = default;

    // Whether the libraries that reach the devices could be started.
    virtual bool LayerReady() = 0;
    // The devices that can write CD-R, CD-RW or DVD.
    virtual std::vector<std::string> Devices() = 0;
    // Takes the device (a drive, or "stdio:" and a file); false when it
    // cannot be taken or cannot write.
    virtual bool Select(const std::string& device) = 0;
    virtual std::string DeviceName() const = 0;
    // The medium can be erased (rewritable, or a DVD-RAM).
    virtual bool Erasable() = 0;
    virtual int64_t FreeBytes() = 0;
    virtual void StartErase(bool quick) = 0;

    // Loads the image from the disc; a blank disc gives an empty one.
    virtual bool LoadImage(const std::string& volumeId) = 0;
    virtual bool Exists(const std::string& imagePath) = 0;
    // Removes the entry with everything below it.
    virtual bool Remove(const std::string& imagePath) = 0;
    // The folder with every missing level.
    virtual bool MakeFolders(const std::string& imagePath) = 0;
    // A file into a folder of the image, under its own name; a file of that
    // name there is replaced.
    virtual bool AddFile(const std::string& imageFolder, const std::string& localPath) = 0;
    // What a local folder holds, below a folder of the image.
    virtual bool AddTree(const std::string& imageFolder, const std::string& localFolder) = 0;
    // Folders besides the root, and files, in the image.
    virtual int64_t CountEntries() = 0;

    // Starts writing the image as a new session; false when it cannot.
    virtual bool StartWrite() = 0;
    virtual int64_t BytesToWrite() = 0;
    virtual int64_t BytesWritten() = 0;
    // The speed the write goes at (the drive's fastest for the medium), in
    // kB/s; 0 when the drive does not tell.
    virtual int64_t WriteSpeed() = 0;
    virtual bool Busy() = 0;
    // The write is closing its track or session.
    virtual bool Finalizing() = 0;
    virtual void Abort() = 0;
    // How the last erase or write ended: empty when it went well.
    virtual std::string Error() = 0;
    // Lets the device go, ejecting the disc when asked.
    virtual void Release(bool eject) = 0;
};

// The writer of this system (libisoburn).
std::unique_ptr<DiscWriter> MakeDiscWriter();

// The device to write to: KELVOBACKUP_BURNER when it is set (for example
// "stdio:/tmp/disc.iso"), else the first writing device; empty when none.
std::string ChosenDiscDevice(DiscWriter& writer);

} // namespace kelvo
