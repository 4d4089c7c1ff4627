#pragma once

#include "platform/DiscWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

class KBT;
class TBO;

// The folder on the disc that a CD/DVD destination path names: the path
// below the writer's mount point, or below its first two levels when the
// disc is not mounted ("/media/cdrom/Backups" is "Backups"); "" for the root.
std::string DiscFolderOf(const std::string& destination, const std::string& mountPoint);

// The writer the task editor offers CD/DVD for: the chosen device, "none"
// when there is no writer.
std::string WriterDevice();

// The writer of a run to CD/DVD: created at the start of the run, used by
// the erase and burn steps, released at the end. Every long operation is
// polled every 100 ms; a stop request aborts it.
class DiscBurn {
public:
    // writer: none takes the system's.
    explicit DiscBurn(TBO& bo, std::unique_ptr<DiscWriter> writer = nullptr);
    ~DiscBurn();
    DiscBurn(const DiscBurn&) = delete;
    DiscBurn& operator=(const DiscBurn&) = delete;

    // The chosen device taken; false when there is none that can write.
    bool PrepareWriter();
    void EraseIfRequested();
    // Plain copies (each folder root and single file below the set folder
    // ArchiveFolderName, with made, the files the run made for the set) or
    // archive files (into the disc folder). Raises _CDBurnErr when the
    // writer fails.
    void BurnList(const std::vector<std::string>& paths, bool includeTaskFile, bool archives,
                  const std::vector<std::string>& made = {});
    // One disc per volume of a split archive; false when the user cancelled.
    bool BurnVolumes(const std::vector<std::string>& volumes, bool includeTaskFile);
    // An unsplit archive under its name on the disc; failures are counted.
    void BurnArchive(const std::string& archiveFile, const std::string& discName);
    void ReleaseWriter();

private:
    KBT& Task() const;
    bool Selected();
    bool Load();
    // The oldest stacked set (folder, or archive with that extension) leaves
    // the image when the task keeps its purge count of sets.
    void RotateStack(const std::string& extension);
    size_t rotated_ = 0; // oldest stack entries the session being made removes
    void AddPlainCopies(const std::vector<std::string>& paths,
                        const std::vector<std::string>& made);
    // Steps common to every burn: the image prepared, written and waited for.
    void Write(int64_t files);
    void WaitDone();
    bool WaitForDisc(const std::string& volume);

    TBO& bo_;
    std::unique_ptr<DiscWriter> writer_;
    std::string device_, discFolder_;
    bool selected_ = false;
    int64_t plainFiles_ = 0;
};

} // namespace kelvo
