/*
 * Formats the removable disk that holds a folder as FAT and puts it back where it was mounted.
 * When running as root, FormatDriveOf unmounts the drive, runs mkfs.fat through RunTool and mounts
 * it again itself. As any other user, it asks UDisks2 over the system bus to unmount, format and
 * mount, then checks the new mount point. Failures surface as std::runtime_error carrying the
 * tool's or the bus's text. TheDiskFormatter hands out one static instance.
 */
#include "platform/DiskFormatter.h"

#include "platform/Drives.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

namespace {

// Runs the program with its output and errors collected; answers its exit
// status (-1 when it could not be run).
int RunTool(const std::vector<std::string>& argv, std::string& output) {
    // Both ends carry O_CLOEXEC, so the program run keeps only the copies made by dup2, which
    // clears that flag on them.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    // In the child, both output and errors go into the pipe.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // The list ends with a null pointer, as execv requires; execv does no PATH search, so
        // argv[0] must be a full path, as MkfsFat gives, and _exit(127) ends a child whose exec
        // failed without running the parent's cleanup.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent closed its write end, so read answers 0 once the child exits; a read interrupted
    // by a signal is retried, and any other error stops reading.
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    ::close(out[0]);
    int status = 0;
    // When fork failed, pid is negative and the read loop above ended at once on the closed pipe;
    // the answer is then -1.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    // A program ended by a signal also answers -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MkfsFat() {
    // The first of these three places that is executable wins; when none is, this throws.
    for (const char* path : {"/usr/sbin/mkfs.fat", "/sbin/mkfs.fat", "/usr/bin/mkfs.fat"})
        if (::access(path, X_OK) == 0)
            return path;
    throw std::runtime_error("mkfs.fat is not installed");
}

// The UDisks2 object of a block device: its name with other characters
// than letters and digits written as _XX.
std::string UdisksObject(const std::string& device) {
    // Example: "/dev/sdb1" gives block_devices/sdb1, and "/dev/dm-0" gives dm_2d0, '-' being 0x2d;
    // with no slash, rfind answers npos, npos + 1 wraps to 0, and the whole text is the name.
    std::string name = device.substr(device.rfind('/') + 1), path;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            path += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", static_cast<unsigned char>(c));
            path += escaped;
        }
    }
    return "/org/freedesktop/UDisks2/block_devices/" + path;
}

class Bus {
public:
    Bus() {
        // Failing to open the system bus throws before any call is made.
        if (sd_bus_open_system(&bus_) < 0)
            throw std::runtime_error("Cannot reach the system bus for UDisks2");
    }
    ~Bus() { sd_bus_flush_close_unref(bus_); }
    // Copying is barred so the connection is released only once.
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Calls a method whose arguments are an empty option dictionary, or a
    // type and a dictionary with the label; answers a text reply when any.
    std::string Call(const std::string& object, const char* interface, const char* method,
                     const std::string& label = {}) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        // With no label the single argument is an options dictionary with zero entries; with a
        // label it is the type "vfat" and a one-entry dictionary mapping "label" to a string.
        const int result = label.empty()
                               ? sd_bus_call_method(bus_, "org.freedesktop.UDisks2", object.c_str(),
                                                    interface, method, &error, &reply, "a{sv}", 0)
                               : sd_bus_call_method(bus_, "org.freedesktop.UDisks2", object.c_str(),
                                                    interface, method, &error, &reply, "sa{sv}",
                                                    "vfat", 1, "label", "s", label.c_str());
        std::string text;
        if (result < 0) {
            // Prefers the bus error's message, otherwise the text of the negative errno the call
            // returned.
            text = error.message ? error.message : std::strerror(-result);
            sd_bus_error_free(&error);
            sd_bus_message_unref(reply);
            throw std::runtime_error(text);
        }
        const char* answer = nullptr;
        // Only Mount's reply is read, as the path where the disk was mounted; every other method
        // answers an empty string.
        if (std::string(method) == "Mount" && sd_bus_message_read(reply, "s", &answer) >= 0 &&
            answer)
            text = answer;
        sd_bus_message_unref(reply);
        return text;
    }

private:
    sd_bus* bus_ = nullptr;
};

class SystemDiskFormatter : public DiskFormatter {
public:
    void FormatDriveOf(const std::string& folder, const std::string& label) override {
        const std::optional<DriveInfo> drive = DriveOf(folder);
        // A folder whose drive is unknown or not removable is refused before anything is
        // unmounted.
        if (!drive || drive->Kind != DriveKind::Removable)
            throw std::runtime_error(folder + " is not on a removable disk");
        // Root formats the device directly; any other user goes through UDisks2.
        if (::geteuid() == 0)
            FormatHere(*drive, label);
        else
            FormatThroughUdisks(*drive, label);
    }

private:
    static void FormatHere(const DriveInfo& drive, const std::string& label) {
        // Unmounted without flags, so a busy file system makes this throw and nothing is
        // formatted.
        if (::umount2(drive.MountPoint.c_str(), 0) != 0)
            throw std::runtime_error("Cannot unmount " + drive.MountPoint + ": " +
                                     std::strerror(errno));
        std::string failure;
        try {
            MakeFatFileSystem(drive.Device, label);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Mounted again whatever happened, so that the folder is where it was.
        const char* type = failure.empty() ? "vfat" : drive.FileSystem.c_str();
        // When mkfs.fat failed, the disk is mounted with the type it had before; two failures are
        // joined by "; ", as in "mkfs.fat failed; Cannot mount /dev/sdb1 at ...".
        if (::mount(drive.Device.c_str(), drive.MountPoint.c_str(), type, 0, nullptr) != 0)
            failure += (failure.empty() ? "" : "; ") + std::string("Cannot mount ") + drive.Device +
                       " at " + drive.MountPoint + ": " + std::strerror(errno);
        if (!failure.empty())
            throw std::runtime_error(failure);
    }

    static void FormatThroughUdisks(const DriveInfo& drive, const std::string& label) {
        // Each Call throws on a bus error, so a failed step ends the format there and the later
        // steps are not attempted.
        Bus bus;
        const std::string object = UdisksObject(drive.Device);
        bus.Call(object, "org.freedesktop.UDisks2.Filesystem", "Unmount");
        bus.Call(object, "org.freedesktop.UDisks2.Block", "Format", label);
        // UDisks2 picks the mount point itself; a different one means the folder is no longer
        // where the caller had it.
        const std::string mounted = bus.Call(object, "org.freedesktop.UDisks2.Filesystem", "Mount");
        if (mounted != drive.MountPoint)
            throw std::runtime_error("The disk was mounted again at " + mounted + ", not at " +
                                     drive.MountPoint);
    }
};

} // namespace

void MakeFatFileSystem(const std::string& device, const std::string& label) {
    std::string output;
    // Runs "mkfs.fat -n <label> <device>"; a tool that could not be run answers -1, which also
    // counts as a failure.
    const int status = RunTool({MkfsFat(), "-n", label, device}, output);
    if (status != 0) {
        // Trailing newlines and spaces are trimmed so the tool's own message ends cleanly.
        while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
            output.pop_back();
        throw std::runtime_error(output.empty() ? "mkfs.fat failed" : output);
    }
}

DiskFormatter& TheDiskFormatter() {
    // Built on the first call and kept for the life of the program.
    static SystemDiskFormatter formatter;
    return formatter;
}

} // namespace kelvo
