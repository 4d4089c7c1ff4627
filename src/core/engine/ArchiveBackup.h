#pragma once

#include "crypto/Container.h"
#include "engine/PlainCopyWalk.h"
#include "files/zArchive.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvo {

class DiscBurn;
class KBT;
class TBO;
class TFis;
class TfDestination;

// The error of a run whose new set misses what it could not back up, and
// so is not kept.
std::string IncompleteSetText();

// The error of an encrypted task's run that has no password to encrypt with.
std::string NoPasswordText(const std::string& task);

// The archive form of a backup: the working archive in the temporary
// folder and its base, the files queued by the walk, the one build of the
// run, the delivery to the destination and the purge of stacked archives.
class ArchiveBackup : public ArchiveEvents {
public:
    ArchiveBackup(TBO& bo, std::string temporaryFolder);
    ~ArchiveBackup() override { Finish(); }
    ArchiveBackup(const ArchiveBackup&) = delete;
    ArchiveBackup& operator=(const ArchiveBackup&) = delete;

    // Size-only pass: a password the task does not store, for this run.
    void AskPassword();
    // Real pass: the working archive, its base from the set folder D (or the
    // FTP base folder), the endpoint connected.
    void Prepare(TfDestination& to, const std::string& destination);
    void QueueRoots(PlainCopyWalk& walk);
    void QueueSingleFiles(const FileFilter& filter);
    // A mail-client item's package, built now and stored under its path.
    void QueueSpecial(TFis& item);
    // A file stored under a member name of the run's choosing (plug-in data).
    void QueueAs(const std::string& path, const std::string& member);
    // A file the run made for the archive (Registry.reg): queued under its
    // member name and deleted once the archive is built.
    void QueueMade(const std::string& path, const std::string& member);
    // The add operation over the queue; a stop ends the run as aborted.
    void Build();
    // The closing step: delivery (to the disc when one is given), the run's
    // statistics. False when the set was not delivered.
    bool Close(TfDestination& to, const std::string& destination, const std::string& stack,
               DiscBurn* disc = nullptr);
    // The oldest stacked archive, named with the extension delivered; false
    // when a file of it stayed.
    bool RemoveStacked(TfDestination& to, const std::string& destination, const std::string& stack);
    // Removes the run's working files and puts the settings back; once.
    void Finish();

    void RefreshRow() override;
    void BuildProgress(uint64_t bytes, int percent) override;
    void MemberStarted(const std::string& name) override;
    void ShowMessage(const std::string& text) override;
    void FileLeftOut(const std::string& path, const std::string& reason) override;
    bool StopRequested() override;

private:
    KBT& Task() const;
    TzArchive& Archive();
    std::string Working() const; // T/A.zip or T/A.exe
    void Encrypt(const std::string& container);
    std::string Extension() const;
    // The working archive and its volumes, the last volume last.
    std::vector<std::string> WorkingFiles() const;
    void FetchBase(TfDestination& to, const std::string& destination);
    bool Deliver(TfDestination& to, const std::string& destination, const std::string& stack,
                 std::string& target);
    // The files of the set onto the FTP server under their names there.
    bool DeliverRemote(TfDestination& to, const std::vector<std::string>& files,
                       const std::vector<std::string>& names);
    // The files of the set into the destination folder under their names.
    bool DeliverLocal(TfDestination& to, const std::vector<std::string>& files,
                      const std::string& destination, const std::vector<std::string>& names);
    bool DeliverContainer(TfDestination& to, const std::string& container, std::string& target);
    bool DeliverToDisc(DiscBurn& disc, std::string& target);

    TBO& bo_;
    std::string temporary_; // with a trailing "/"
    std::string savedName_, savedPassword_;
    bool savedSplit_ = false, restore_ = false;
    bool built_ = false, finished_ = false;
    std::string container_;             // made at delivery
    std::vector<std::string> made_;     // files made for the archive
    std::unique_ptr<ContainerKey> key_; // AES: derived while the archive is built
};

} // namespace kelvo
