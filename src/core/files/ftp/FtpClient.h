#pragma once

#include "files/Connection.h"
#include "files/Stream.h"
#include "files/ftp/FtpListing.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

typedef void CURL;

namespace kelvo {

// A failed FTP command; Code is libcurl's (67 login denied, 7 no server, ...).
struct FtpError : std::runtime_error {
    FtpError(const std::string& text, int code) : std::runtime_error(text), Code(code) {}
    int Code;
};

// Where to connect and how to log in for a connection's proxy method.
struct FtpLogin {
    std::string Host;
    int64_t Port = 21;
    std::string User, Password;
    std::string HttpProxy, HttpProxyCredentials; // a web proxy carrying FTP
    std::string Unsupported;                     // a proxy method this client cannot speak
};
FtpLogin PlanLogin(const TConnection& settings);

// The base folder of a destination: the home folder the server reported
// after login joined with the connection's initial folder.
std::string FtpBasePath(const std::string& home, const std::string& initDir);

// An FTP session on one control connection, kept open between commands.
// Remote paths are absolute ("/..."); names may hold any character.
class FtpClient {
public:
    using Progress = std::function<void(size_t bytes)>;

    explicit FtpClient(TConnection settings);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Logs in and reads the home folder; raises FtpError with the reason.
    void Connect();
    const std::string& EntryPath() const { return entryPath_; }
    // MKD for each path in order; folders that exist already are no error.
    void MakeFolders(const std::vector<std::string>& paths);
    void Upload(TStream& stream, const std::string& path, const Progress& progress = {},
                long sendBuffer = 4096);
    // Uploads and checks that the server holds every byte; on failure the
    // file is removed.
    void UploadWhole(TStream& stream, const std::string& path, const Progress& progress = {},
                     long sendBuffer = 4096);
    // RNFR/RNTO over a file of the new name, deleting it first for a server
    // that will not rename over one.
    void RenameOver(const std::string& from, const std::string& to);
    // Uploads to a work name beside path and renames it over path only once
    // the server holds every byte; on failure the work file is removed and
    // a file at path stays as it was.
    void UploadReplacing(TStream& stream, const std::string& path, const Progress& progress = {},
                         long sendBuffer = 4096);
    // SIZE: the file's size on the server; none when it does not tell.
    std::optional<int64_t> Size(const std::string& path);
    // A transfer or an answer that makes no progress for this many seconds
    // fails (default 60); cancel, when it answers true, ends any wait.
    void SetStallTimeout(long seconds) { stallSeconds_ = seconds; }
    // Why the server is given up: it stopped answering once, and every later
    // command fails at once with this text instead of waiting again. Empty
    // while it answers.
    const std::string& Stalled() const { return stalled_; }
    void SetCancel(std::function<bool()> cancel) { cancel_ = std::move(cancel); }
    // While it lives, commands clear up after a stop: cancel does not end
    // them, and they stall for a few seconds at the most.
    class Grace {
    public:
        explicit Grace(FtpClient& client) : client_(client), was_(client.grace_) {
            client_.grace_ = true;
        }
        ~Grace() { client_.grace_ = was_; }
        Grace(const Grace&) = delete;
        Grace& operator=(const Grace&) = delete;

    private:
        FtpClient& client_;
        bool was_;
    };
    std::string Download(const std::string& path);
    void DownloadToFile(const std::string& path, const std::string& target);
    // MLSD where the server offers it, else LIST.
    std::vector<FtpItem> List(const std::string& folder);
    // DELE / RMD; errors are ignored.
    void Delete(const std::string& path);
    void RemoveFolder(const std::string& path);
    // RNFR/RNTO, replacing a file of the new name; raises when refused.
    void Rename(const std::string& from, const std::string& to);
    // MFMT: the file's last-write time; a server without it leaves the time.
    void SetModified(const std::string& path, SystemTime when);
    // MDTM: the file's last-write time to the second; none when the server
    // does not tell.
    std::optional<SystemTime> Modified(const std::string& path);
    // Whether listings give times to the second (MLSD), not only to the
    // minute or the day (LIST).
    bool ListsSeconds() const { return mlsd_; }

private:
    void Prepare(const std::string& path);
    // Seconds a command may make no progress.
    long Stall() const;
    void Commands(const std::string& verb, const std::vector<std::string>& paths);
    void Perform(const std::string& what);
    // A command about a file that transfers nothing (SIZE, MDTM); false when
    // the server refused it.
    bool AskFacts(const std::string& path, const std::string& command);
    // Deletes a work file after a failed or stopped upload, errors ignored.
    void ClearAway(const std::string& path);
    std::string Url(const std::string& path) const;
    // libcurl's progress callback: reports uploaded bytes, asks cancel.
    static int OnProgress(void* state, int64_t, int64_t, int64_t, int64_t uploaded);

    TConnection settings_;
    FtpLogin login_;
    CURL* curl_;
    std::string entryPath_;
    bool mlsd_ = true;
    static constexpr long kGraceSeconds = 1;
    // What may wait in the buffers between us and a server when its answer
    // is due, and the pace of the slowest server that is still taking it.
    static constexpr int64_t kInFlight = 4 << 20, kSlowServerRate = 256 << 10;
    long stallSeconds_ = 60;
    bool grace_ = false;
    std::string stalled_;
    std::function<bool()> cancel_;
    // What the progress callback of the running command knows.
    struct Watch {
        const Progress* progress = nullptr;
        int64_t reported = 0;
        const std::function<bool()>* cancel = nullptr;
    } watch_;
};

} // namespace kelvo
