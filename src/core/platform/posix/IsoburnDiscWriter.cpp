/*
 * Writes a session of files to an optical disc or an image file through libisoburn, libisofs and
 * libburn, and erases rewritable discs. Select acquires a drive, and LoadImage reads the disc's
 * existing tree into image_. Exists, Remove, MakeFolders, AddFile and AddTree then edit that tree
 * by slash-separated paths matched without regard to case. StartWrite starts a write that runs in
 * the library, as an erase does, and Busy polls the drive for progress. When the drive goes idle,
 * Busy finishes the write or checks the erase. Release cancels and waits out any running job
 * before giving the drive back.
 */
#include "platform/DiscWriter.h"
#include "platform/Environment.h"

#include <cstdint>
// In this order: libisoburn's header needs both of the others. libburn puts
// its API in namespace burn for C++.
// clang-format off
#include <libburn/libburn.h>
#include <libisofs/libisofs.h>
#include <libisoburn/libisoburn.h>
// clang-format on

#include <chrono>
#include <strings.h>
#include <thread>

namespace kelvo {

namespace {

using burn::burn_drive_info;

// libisoburn names libburn's structs outside libburn's C++ namespace: the
// same C structs under two C++ names.
::burn_drive* Out(burn::burn_drive* drive) {
    // The same object; only its C++ type changes for libisoburn's calls.
    return reinterpret_cast<::burn_drive*>(drive);
}
::burn_disc* Out(burn::burn_disc* disc) {
    return reinterpret_cast<::burn_disc*>(disc);
}

// The libraries once per process, quiet: their messages are fetched for
// the error texts instead of printed.
bool Initialized() {
    // The lambda runs once on first use, even across threads; a failed start stays false for the
    // life of the process.
    static const bool done = [] {
        char message[1024] = "";
        if (isoburn_initialize(message, 0) != 1)
            return false;
        char none[] = "NEVER", queue[] = "SORRY", prefix[] = "kelvo : ";
        // Nothing is printed; messages of SORRY severity and worse are queued for LastMessage to
        // fetch.
        burn::burn_msgs_set_severities(queue, none, prefix);
        char utf8[] = "UTF-8";
        iso_set_local_charset(utf8, 0);
        return true;
    }();
    return done;
}

// The latest message the libraries queued, or the fallback.
std::string LastMessage(const std::string& fallback) {
    char minimum[] = "SORRY", text[BURN_MSGS_MESSAGE_LEN] = "", severity[80] = "";
    int code = 0, os = 0;
    std::string last;
    // Drains the whole queue and keeps only the newest text, so older messages are lost.
    while (burn::burn_msgs_obtain(minimum, &code, text, &os, severity) == 1)
        last = text;
    return last.empty() ? fallback : last;
}

std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts are skipped, so leading, trailing and doubled slashes make no difference:
    // "/a//b/" gives {"a","b"}, and "" or "/" gives no parts, which Find takes as the root.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

IsoNode* Child(IsoDir* dir, const std::string& name) {
    IsoDirIter* iter = nullptr;
    if (iso_dir_get_children(dir, &iter) < 0)
        return nullptr;
    IsoNode* found = nullptr;
    IsoNode* node = nullptr;
    // The first match wins, and case is ignored, so "Docs" finds a node named "DOCS".
    while (!found && iso_dir_iter_next(iter, &node) == 1)
        if (strcasecmp(iso_node_get_name(node), name.c_str()) == 0)
            found = node;
    iso_dir_iter_free(iter);
    return found;
}

int64_t Count(IsoDir* dir) {
    IsoDirIter* iter = nullptr;
    if (iso_dir_get_children(dir, &iter) < 0)
        return 0;
    int64_t count = 0;
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iter, &node) == 1) {
        // Counts every file and folder below dir, but not dir itself; a folder holding one
        // subfolder with two files gives 3.
        ++count;
        if (iso_node_get_type(node) == LIBISO_DIR)
            count += Count(reinterpret_cast<IsoDir*>(node));
    }
    iso_dir_iter_free(iter);
    return count;
}

class IsoburnDiscWriter : public DiscWriter {
public:
    ~IsoburnDiscWriter() override { Release(false); }

    bool LayerReady() override { return Initialized(); }

    bool Finalizing() override {
        if (!drive_ || !writing_)
            return false;
        // True only during a write, while the drive closes the track or the session.
        const auto status = burn::burn_drive_get_status(drive_, nullptr);
        return status == burn::BURN_DRIVE_CLOSING_TRACK ||
               status == burn::BURN_DRIVE_CLOSING_SESSION;
    }

    std::vector<std::string> Devices() override {
        std::vector<std::string> devices;
        burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        if (!Initialized())
            return devices;
        // The scan runs on a thread of the library's, which answers 0 until it
        // is done and then writes into infos and count: it must be asked again
        // until it ends, never left running with them gone.
        int scanned = 0;
        while ((scanned = burn::burn_drive_scan(&infos, &count)) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A negative answer means the scan failed, and infos is not touched.
        if (scanned < 0)
            return devices;
        for (unsigned int i = 0; i < count; ++i) {
            char address[BURN_DRIVE_ADR_LEN] = "";
            // Only drives that can write at least one of the listed media types are offered.
            if (CanWrite(infos[i]) && burn::burn_drive_get_adr(&infos[i], address) > 0)
                devices.push_back(address);
        }
        burn::burn_drive_info_free(infos);
        return devices;
    }

    bool Select(const std::string& device) override {
        // Any earlier drive is released first, so one object holds at most one drive.
        Release(false);
        if (!Initialized())
            return false;
        std::string address = device;
        if (isoburn_drive_aquire(reinterpret_cast<::burn_drive_info**>(&infos_), address.data(),
                                 1) != 1) {
            // Reset so that Release finds nothing to free.
            infos_ = nullptr;
            return false;
        }
        // The acquired drive is the only entry of infos_, which stays allocated until Release
        // frees it.
        drive_ = infos_[0].drive;
        name_ = device;
        // A file is written as overwritable media is.
        if (device.rfind("stdio:", 0) == 0 || CanWrite(infos_[0]))
            return true;
        // A real drive that cannot write is given back at once.
        Release(false);
        return false;
    }

    std::string DeviceName() const override { return name_; }

    bool Erasable() override {
        if (!drive_)
            return false;
        int profile = 0;
        char name[80] = "";
        burn::burn_disc_get_profile(drive_, &profile, name);
        // Erasable when libisoburn says the medium can be erased, or when the profile equals
        // kDvdRam.
        return isoburn_disc_erasable(Out(drive_)) == 1 || profile == kDvdRam;
    }

    int64_t WriteSpeed() override { return drive_ ? burn::burn_drive_get_write_speed(drive_) : 0; }

    int64_t FreeBytes() override {
        return drive_ ? static_cast<int64_t>(isoburn_disc_available_space(Out(drive_), nullptr))
                      : 0;
    }

    void StartErase(bool quick) override {
        error_.clear();
        if (!drive_) {
            error_ = "No disc writer";
            return;
        }
        burn::burn_drive_set_speed(drive_, 0, 0);
        // The erase runs in the background; Busy notices its end and records any failure in
        // error_.
        isoburn_disc_erase(Out(drive_), quick ? 1 : 0);
        erasing_ = true;
    }

    bool LoadImage(const std::string& volumeId) override {
        if (!drive_)
            return false;
        isoburn_read_opts* options = nullptr;
        if (isoburn_ropt_new(&options, 0) <= 0)
            return false;
        // The ISO 9660:1999 tree and the AAIP, ACL and extended-attribute data are not loaded.
        isoburn_ropt_set_extensions(options, isoburn_ropt_noiso1999 | isoburn_ropt_noaaip |
                                                 isoburn_ropt_noacl | isoburn_ropt_noea);
        image_ = nullptr;
        // The tree already on the disc becomes image_, which the later edits change.
        const int read = isoburn_read_image(Out(drive_), options, &image_);
        isoburn_ropt_destroy(&options, 0);
        if (read <= 0 || !image_) {
            error_ = LastMessage("Cannot read the image on the disc");
            return false;
        }
        iso_image_unref(image_); // the drive keeps its own reference
        iso_image_set_volume_id(image_, volumeId.c_str());
        // Links among added local files are followed, so their targets are stored rather than the
        // links.
        iso_tree_set_follow_symlinks(image_, 1);
        // A new node replaces an old one of the same type; a clash between a file and a folder
        // makes the add fail.
        iso_tree_set_replace_mode(image_, ISO_REPLACE_IF_SAME_TYPE);
        return true;
    }

    bool Exists(const std::string& imagePath) override { return Find(imagePath) != nullptr; }

    bool Remove(const std::string& imagePath) override {
        IsoNode* node = Find(imagePath);
        // The root cannot be removed; both "" and "/" resolve to it.
        if (!node || node == reinterpret_cast<IsoNode*>(Root()))
            return false;
        // A folder is removed together with everything in it.
        return (iso_node_get_type(node) == LIBISO_DIR ? iso_node_remove_tree(node, nullptr)
                                                      : iso_node_remove(node)) >= 0;
    }

    bool MakeFolders(const std::string& imagePath) override {
        IsoDir* dir = Root();
        // Walks the parts and makes each missing folder. A part that exists as a file sets dir to
        // null, so the next part or the final check fails.
        for (const std::string& part : Parts(imagePath)) {
            if (!dir)
                return false;
            IsoNode* node = Child(dir, part);
            if (!node) {
                IsoDir* made = nullptr;
                if (iso_tree_add_new_dir(dir, part.c_str(), &made) < 0)
                    return false;
                node = reinterpret_cast<IsoNode*>(made);
            }
            dir = iso_node_get_type(node) == LIBISO_DIR ? reinterpret_cast<IsoDir*>(node) : nullptr;
        }
        return dir != nullptr;
    }

    bool AddFile(const std::string& imageFolder, const std::string& localPath) override {
        IsoDir* dir = FolderAt(imageFolder);
        if (!dir)
            return false;
        // The name is what follows the last slash, or the whole path when there is none, since
        // npos + 1 wraps to 0.
        const std::string name = localPath.substr(localPath.rfind('/') + 1);
        // A file of that name gives way, as a folder would not.
        if (IsoNode* old = Child(dir, name)) {
            if (iso_node_get_type(old) == LIBISO_DIR || iso_node_remove(old) < 0)
                return false;
        }
        IsoNode* added = nullptr;
        return iso_tree_add_node(image_, dir, localPath.c_str(), &added) >= 0;
    }

    bool AddTree(const std::string& imageFolder, const std::string& localFolder) override {
        IsoDir* dir = FolderAt(imageFolder);
        // iso_tree_add_dir_rec puts what localFolder holds into dir, not a folder named after it.
        return dir && iso_tree_add_dir_rec(image_, dir, localFolder.c_str()) >= 0;
    }

    int64_t CountEntries() override { return Root() ? Count(Root()) : 0; }

    bool StartWrite() override {
        error_.clear();
        if (!drive_ || !image_)
            return false;
        isoburn_imgen_opts* options = nullptr;
        if (isoburn_igopt_new(&options, 0) <= 0)
            return false;
        // Rock Ridge and Joliet trees are written next to the plain ISO 9660 one.
        isoburn_igopt_set_extensions(options, isoburn_igopt_rockridge | isoburn_igopt_joliet);
        const int prepared =
            isoburn_prepare_disc(Out(drive_), reinterpret_cast<::burn_disc**>(&disc_), options);
        isoburn_igopt_destroy(&options, 0);
        if (prepared <= 0) {
            disc_ = nullptr;
            error_ = LastMessage("Cannot prepare the image");
            return false;
        }
        // Sectors are 2048 bytes, so 1000 sectors give 2,048,000 bytes to write.
        toWrite_ = static_cast<int64_t>(burn::burn_disc_get_sectors(disc_)) * 2048;
        written_ = 0;
        writeOptions_ = burn::burn_write_opts_new(drive_);
        // No power calibration is run before writing, and underrun proof is on, so a starved
        // buffer does not spoil the write.
        burn::burn_write_opts_set_perform_opc(writeOptions_, 0);
        burn::burn_write_opts_set_underrun_proof(writeOptions_, 1);
        burn::burn_write_opts_set_multi(writeOptions_, 1); // the disc stays open
        burn::burn_drive_set_speed(drive_, 0, 0);
        // Returns at once; Busy polls until the drive is idle and then calls FinishWrite.
        isoburn_disc_write(reinterpret_cast<::burn_write_opts*>(writeOptions_), Out(disc_));
        writing_ = true;
        return true;
    }

    int64_t BytesToWrite() override { return toWrite_; }

    int64_t BytesWritten() override {
        // Refreshes written_ from the drive first, which also finishes the write if it has ended.
        Busy();
        return written_;
    }

    bool Busy() override {
        if (!drive_ || (!writing_ && !erasing_))
            return false;
        burn::burn_progress progress{};
        if (burn::burn_drive_get_status(drive_, &progress) != burn::BURN_DRIVE_IDLE) {
            // progress.sector counts the sectors done, so 500 sectors read as 1,024,000 bytes; a
            // zero leaves the last value in place.
            if (writing_ && progress.sector > 0)
                written_ = static_cast<int64_t>(progress.sector) * 2048;
            return true;
        }
        // The drive is idle while a job is still marked, so that job has just ended: a write is
        // finished, and an erase is checked.
        if (writing_)
            FinishWrite();
        if (erasing_ && !isoburn_drive_wrote_well(Out(drive_)))
            error_ = LastMessage("The disc could not be erased");
        erasing_ = false;
        return false;
    }

    void Abort() override {
        if (drive_ && (writing_ || erasing_))
            burn::burn_drive_cancel(drive_);
    }

    std::string Error() override { return error_; }

    void Release(bool eject) override {
        if (!drive_)
            return;
        // Each round cancels again, waits 10 ms and polls, until Busy sees the drive idle and
        // clears the job flags.
        while (Busy()) {
            Abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            burn::burn_drive_get_status(drive_, nullptr);
        }
        // The drive is ejected only on request; image_ belonged to the drive, so it is only
        // forgotten here.
        isoburn_drive_release(Out(drive_), eject ? 1 : 0);
        burn::burn_drive_info_free(infos_);
        drive_ = nullptr;
        infos_ = nullptr;
        image_ = nullptr;
    }

private:
    static constexpr int kDvdRam = 0x12;

    static bool CanWrite(const burn_drive_info& info) {
        return info.write_cdr || info.write_cdrw || info.write_dvdr || info.write_dvdram;
    }

    void FinishWrite() {
        writing_ = false;
        // The session counts only if the write went well and isoburn_activate_session succeeded;
        // then written_ is set to the full size.
        if (isoburn_drive_wrote_well(Out(drive_)) && isoburn_activate_session(Out(drive_)) > 0)
            written_ = toWrite_;
        else
            error_ = LastMessage("The session could not be written");
        // Whatever the outcome, the drive is synced and this write's disc and options are freed.
        isoburn_sync_after_write(Out(drive_), nullptr, 0);
        burn::burn_disc_free(disc_);
        disc_ = nullptr;
        burn::burn_write_opts_free(writeOptions_);
        writeOptions_ = nullptr;
    }

    IsoDir* Root() const { return image_ ? iso_image_get_root(image_) : nullptr; }

    // Returns the root for an empty path, and null when a part is missing or a part before the
    // last is a file.
    IsoNode* Find(const std::string& imagePath) const {
        IsoNode* node = reinterpret_cast<IsoNode*>(Root());
        for (const std::string& part : Parts(imagePath)) {
            if (!node || iso_node_get_type(node) != LIBISO_DIR)
                return nullptr;
            node = Child(reinterpret_cast<IsoDir*>(node), part);
        }
        return node;
    }

    IsoDir* FolderAt(const std::string& imagePath) const {
        IsoNode* node = Find(imagePath);
        return node && iso_node_get_type(node) == LIBISO_DIR ? reinterpret_cast<IsoDir*>(node)
                                                             : nullptr;
    }

    burn_drive_info* infos_ = nullptr;
    burn::burn_drive* drive_ = nullptr;
    std::string name_;
    IsoImage* image_ = nullptr;
    burn::burn_disc* disc_ = nullptr;
    burn::burn_write_opts* writeOptions_ = nullptr;
    // Set when a write or an erase starts; cleared once Busy sees the drive idle.
    bool writing_ = false, erasing_ = false;
    int64_t toWrite_ = 0, written_ = 0;
    std::string error_;
};

} // namespace

std::unique_ptr<DiscWriter> MakeDiscWriter() {
    return std::make_unique<IsoburnDiscWriter>();
}

std::string ChosenDiscDevice(DiscWriter& writer) {
    // A device named in the environment is used as it is, without a scan. Otherwise the first
    // writable drive found is used, or an empty string if there is none.
    const std::string named = EnvironmentValue("KELVOBACKUP_BURNER");
    if (!named.empty())
        return named;
    const std::vector<std::string> devices = writer.Devices();
    return devices.empty() ? std::string() : devices.front();
}

} // namespace kelvo
