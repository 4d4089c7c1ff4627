/*
 * Runs FTP commands for the program over one reused libcurl handle, with the login planned once
 * from the connection's proxy method. Each command goes through Prepare, which resets the handle
 * and sets the URL, timeouts and callbacks, then Perform, which runs it and turns failures into
 * FtpError. Plain commands such as MKD, DELE, RMD, RNFR/RNTO and MFMT travel as quote lines before
 * a request that transfers nothing. A timeout marks the server as given up in stalled_, and every
 * later command then fails at once. Uploads can go to a work name and be renamed into place only
 * after the size on the server matches.
 */
#include "files/ftp/FtpClient.h"

#include "log/MessageTable.h"
#include "net/CurlLibrary.h"
#include "util/ControlCharacters.h"
#include "util/TextReplace.h"
#include "util/WorkName.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace kelvo {

namespace {

// Owns a quote list for one command and frees it when it leaves scope, which is after Perform has
// used it.
struct SList {
    curl_slist* list = nullptr;
    ~SList() { Curl().slist_free_all(list); }
    // A name with a line break (typed, or read from a server) would end the
    // command and send the rest as another: never sent.
    void Add(const std::string& line) {
        // NUL counts too, since c_str() would cut the line there and send a different command than
        // the one checked.
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            throw FtpError("The FTP command \"" + Printable(line) +
                               "\" holds a line break: it is not sent",
                           CURLE_URL_MALFORMAT);
        list = Curl().slist_append(list, line.c_str());
    }
};

// Answering the full byte count tells libcurl every byte was taken; fewer would end the transfer
// as a write error.
size_t AppendTo(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// fwrite counts whole items, so the answer is in bytes; a short write makes libcurl stop the
// download with a write error.
size_t WriteToFile(char* data, size_t size, size_t count, void* target) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(target)) * size;
}

// A stream that throws is not let through libcurl's C code; the abort value ends the upload with a
// callback error instead.
size_t ReadFromStream(char* buffer, size_t size, size_t count, void* stream) {
    try {
        return static_cast<TStream*>(stream)->Read(buffer, size * count);
    } catch (const std::exception&) {
        return CURL_READFUNC_ABORT;
    }
}

// Drops every leading and trailing slash: "//a/b//" gives "a/b", and "///" gives an empty string.
std::string StripSlashes(std::string text) {
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t start = text.find_first_not_of('/');
    return start == std::string::npos ? std::string() : text.substr(start);
}

} // namespace

// Without a proxy (or with a transparent one) the login is the connection's own host, port, user
// and password.
FtpLogin PlanLogin(const TConnection& s) {
    FtpLogin login{s.Host, s.Port, s.UserName, s.Pass, {}, {}, {}};
    if (!s.SavProx || s.ProxyMeth.empty() || s.ProxyMeth == "fpcmNone" ||
        s.ProxyMeth == "fpcmTransparent")
        return login;
    // The target site is named with its port only when that is not 21, e.g. "srv" or "srv:2121".
    const std::string site = s.Port == 21 ? s.Host : s.Host + ":" + std::to_string(s.Port);
    if (s.ProxyMeth == "fpcmHttpProxyWithFtp") {
        // In this mode the FTP host stays as it is, and libcurl tunnels to it through the web
        // proxy.
        login.HttpProxy = "http://" + s.ProxyHost + ":" + std::to_string(s.ProxyPort);
        if (!s.ProxyUN.empty())
            login.HttpProxyCredentials = s.ProxyUN + ":" + s.ProxyPass;
        return login;
    }
    // For the remaining methods libcurl connects to the proxy, and the real site goes into the
    // user name.
    login.Host = s.ProxyHost;
    login.Port = s.ProxyPort;
    if (s.ProxyMeth == "fpcmUserSite") {
        login.User = s.UserName + "@" + site;
    } else if (s.ProxyMeth == "fpcmUserPass") {
        // With user "u", site "srv" and proxy user "p", the user becomes "u@srv p", and the
        // password is the site password, then "@", then the proxy password.
        login.User = s.UserName + "@" + site + " " + s.ProxyUN;
        login.Password = s.Pass + "@" + s.ProxyPass;
    } else {
        // SITE and OPEN come before the login, which libcurl does not send.
        login.Unsupported = s.ProxyMeth;
    }
    return login;
}

// Example: home "/home/u/" and initDir "/backup/" give "/home/u/backup", home "/" gives "/backup",
// an empty home gives "backup", and an empty initDir gives the home without its trailing slashes.
std::string FtpBasePath(const std::string& home, const std::string& initDir) {
    const std::string init = StripSlashes(initDir);
    std::string base = home;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (init.empty())
        return base;
    if (base.empty())
        return init;
    return (base == "/" ? "" : base) + "/" + init;
}

FtpClient::FtpClient(TConnection settings)
    : settings_(std::move(settings)), login_(PlanLogin(settings_)), curl_(Curl().easy_init()) {
    // The handle is cleaned up here because a constructor that throws runs no destructor.
    if (const auto problem = FindConnectionProblem(settings_)) {
        Curl().easy_cleanup(curl_);
        throw FtpError(problem->Message, CURLE_URL_MALFORMAT);
    }
    if (!curl_)
        throw FtpError("Cannot start the FTP client", CURLE_FAILED_INIT);
}

FtpClient::~FtpClient() {
    Curl().easy_cleanup(curl_);
}

std::string FtpClient::Url(const std::string& path) const {
    // "%2F" makes the path absolute instead of relative to the login folder.
    std::string url = "ftp://" + login_.Host + ":" + std::to_string(login_.Port) + "/%2F";
    size_t start = path.find_first_not_of('/');
    while (start != std::string::npos && start < path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        char* escaped =
            Curl().easy_escape(curl_, path.data() + start, static_cast<int>(end - start));
        url += escaped;
        Curl().free(escaped);
        if (end < path.size())
            url += '/';
        start = end + 1;
    }
    return url;
}

long FtpClient::Stall() const {
    // Under Grace the limit shrinks to at most kGraceSeconds: a 60 s limit becomes 1 s.
    return grace_ ? std::min(stallSeconds_, kGraceSeconds) : stallSeconds_;
}

void FtpClient::Prepare(const std::string& path) {
    Curl().easy_reset(curl_); // keeps the control connection
    Curl().easy_setopt(curl_, CURLOPT_URL, Url(path).c_str());
    Curl().easy_setopt(curl_, CURLOPT_USERNAME, login_.User.c_str());
    Curl().easy_setopt(curl_, CURLOPT_PASSWORD, login_.Password.c_str());
    Curl().easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 20L);
    // NOCWD makes libcurl send each command with the whole path instead of changing folder step by
    // step.
    Curl().easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    Curl().easy_setopt(curl_, CURLOPT_BUFFERSIZE, 8192L);
    // A server that stops answering or sending fails the command; a stop
    // request ends it within about a second.
    Curl().easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Clearing up after a stop is not cut short by it, but a server that
    // does not answer soon is given up.
    Curl().easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, Stall());
    // A transfer that moves under 1 byte a second for Stall() seconds ends with
    // CURLE_OPERATION_TIMEDOUT, which Perform turns into the stalled state.
    Curl().easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, Stall());
    // What curl makes of SIZE and MDTM as headers (and as data) is no
    // output of ours; commands that read data set their own receiver.
    Curl().easy_setopt(curl_, CURLOPT_HEADERFUNCTION, Discard);
    Curl().easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Discard);
    // reported starts at 0 for each command. Under Grace no cancel is passed on, so a stop request
    // cannot cut short the clearing up.
    watch_ = {nullptr, 0, grace_ ? nullptr : &cancel_};
    Curl().easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &FtpClient::OnProgress);
    Curl().easy_setopt(curl_, CURLOPT_XFERINFODATA, &watch_);
    Curl().easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    if (!settings_.PsvMode)
        Curl().easy_setopt(curl_, CURLOPT_FTPPORT, "-");
    if (!login_.HttpProxy.empty()) {
        Curl().easy_setopt(curl_, CURLOPT_PROXY, login_.HttpProxy.c_str());
        Curl().easy_setopt(curl_, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!login_.HttpProxyCredentials.empty())
            Curl().easy_setopt(curl_, CURLOPT_PROXYUSERPWD, login_.HttpProxyCredentials.c_str());
    }
}

// Once stalled_ is set it is never cleared, so every later command on this client fails at once.
void FtpClient::Perform(const std::string& what) {
    // A server that stopped answering is not waited for again and again.
    if (!stalled_.empty())
        throw FtpError(what + ": " + stalled_, CURLE_OPERATION_TIMEDOUT);
    char error[CURL_ERROR_SIZE] = "";
    Curl().easy_setopt(curl_, CURLOPT_ERRORBUFFER, error);
    // The error buffer is a local one and is set again before each run, so its text belongs to
    // this command.
    const CURLcode code = Curl().easy_perform(curl_);
    if (code == CURLE_OPERATION_TIMEDOUT) {
        // The buffer may hold an earlier, unrelated complaint of the library.
        stalled_ = "the server " + login_.Host + " stopped answering (nothing moved for " +
                   std::to_string(Stall()) + " s): it is given up for this run";
        throw FtpError(what + ": " + stalled_, code);
    }
    if (code != CURLE_OK)
        throw FtpError(what + ": " + (*error ? error : Curl().easy_strerror(code)), code);
}

void FtpClient::Connect() {
    if (!login_.Unsupported.empty())
        throw FtpError(ReplaceAll(Msg("_ProxyMethodRefused"), "%s", login_.Unsupported),
                       CURLE_UNSUPPORTED_PROTOCOL);
    Prepare("/");
    Curl().easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    Perform("login");
    char* entry = nullptr;
    Curl().easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &entry);
    // The folder the server reports after login, or "/" when it gives none.
    entryPath_ = entry ? entry : "/";
}

// Commands with a leading "*", whose failure (a folder that exists, a file
// that is gone) is no error.
void FtpClient::Commands(const std::string& verb, const std::vector<std::string>& paths) {
    // The list is filled before Prepare, so a name with a line break throws before any option is
    // set.
    SList quote;
    for (const std::string& path : paths)
        quote.Add("*" + verb + " " + path);
    Prepare("/");
    Curl().easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    Curl().easy_setopt(curl_, CURLOPT_QUOTE, quote.list);
    Perform(verb);
}

void FtpClient::MakeFolders(const std::vector<std::string>& paths) {
    Commands("MKD", paths);
}

void FtpClient::Upload(TStream& stream, const std::string& path, const Progress& progress,
                       long sendBuffer) {
    // A retried upload then sends from the first byte again.
    stream.Rewind();
    Prepare(path);
    watch_.progress = &progress;
    Curl().easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    // The send buffer is at least 16384 bytes, whatever is asked.
    Curl().easy_setopt(curl_, CURLOPT_UPLOAD_BUFFERSIZE, std::max(sendBuffer, 16384L));
    Curl().easy_setopt(curl_, CURLOPT_READFUNCTION, ReadFromStream);
    Curl().easy_setopt(curl_, CURLOPT_READDATA, &stream);
    Curl().easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(stream.Size()));
    // The last bytes sent may still wait in the buffers of both ends while a
    // slow server takes them: its answer gets the time to drain them too.
    const long drain =
        static_cast<long>(std::min<int64_t>(stream.Size(), kInFlight) / kSlowServerRate);
    // Example: a 10 MiB file is capped at 4 MiB, which at 256 KiB/s gives 16 s more for the
    // answer; files under 256 KiB get nothing extra.
    Curl().easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, Stall() + drain);
    Perform("STOR " + path);
}

void FtpClient::UploadWhole(TStream& stream, const std::string& path, const Progress& progress,
                            long sendBuffer) {
    try {
        Upload(stream, path, progress, sendBuffer);
        // A connection that dropped can look like a finished upload.
        const std::optional<int64_t> size = Size(path);
        // A server that does not answer SIZE skips this check.
        if (size && *size != stream.Size())
            throw FtpError("STOR " + path + ": the server holds " + std::to_string(*size) + " of " +
                               std::to_string(stream.Size()) + " bytes",
                           CURLE_PARTIAL_FILE);
        // A file rewritten while it was sent is no copy of any version of it.
        if (stream.ChangedSince(stream.Size()))
            throw FtpError("STOR " + path + ": the file changed while it was read",
                           CURLE_READ_ERROR);
    } catch (...) {
        // Any failure, a stop included, removes what was sent before the error goes on.
        ClearAway(path);
        throw;
    }
}

void FtpClient::ClearAway(const std::string& path) {
    // Grace lets the delete run after a stop request, with a short stall limit, and restores the
    // earlier state when it leaves scope.
    const Grace grace(*this);
    try {
        // Failures that Delete raises itself, such as a stalled server, are swallowed too.
        Delete(path);
    } catch (const FtpError&) {
    }
}

void FtpClient::RenameOver(const std::string& from, const std::string& to) {
    try {
        Rename(from, to);
    } catch (const FtpError&) {
        // A server that renames over no file: the old one goes only now.
        Delete(to);
        // The delete's failure is ignored, but a second refused rename is raised.
        Rename(from, to);
    }
}

void FtpClient::UploadReplacing(TStream& stream, const std::string& path, const Progress& progress,
                                long sendBuffer) {
    const std::string part = RemoteWorkName(path);
    // UploadWhole already removes the work file when the upload fails, so only a failed rename is
    // cleared up here.
    UploadWhole(stream, part, progress, sendBuffer);
    try {
        RenameOver(part, path);
    } catch (...) {
        ClearAway(part);
        throw;
    }
}

bool FtpClient::AskFacts(const std::string& path, const std::string& command) {
    Prepare(path);
    Curl().easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    // The file time is asked for only with MDTM.
    Curl().easy_setopt(curl_, CURLOPT_FILETIME, command == "MDTM" ? 1L : 0L);
    try {
        Perform(command + " " + path);
    } catch (const FtpError&) {
        // Every FtpError counts as a refusal, a stalled server included.
        return false;
    }
    return true;
}

std::optional<int64_t> FtpClient::Size(const std::string& path) {
    if (!AskFacts(path, "SIZE"))
        return std::nullopt;
    curl_off_t size = -1;
    // libcurl gives -1 when the server sent no size.
    Curl().easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (size < 0)
        return std::nullopt;
    return static_cast<int64_t>(size);
}

// Only the growth since the last call is reported: totals of 1000, 1000 and 3000 report 1000,
// nothing, then 2000. A non-zero answer makes libcurl stop the transfer.
int FtpClient::OnProgress(void* state, int64_t, int64_t, int64_t, int64_t uploaded) {
    auto* watch = static_cast<Watch*>(state);
    if (watch->progress && *watch->progress && uploaded > watch->reported)
        (*watch->progress)(static_cast<size_t>(uploaded - watch->reported));
    watch->reported = std::max(watch->reported, uploaded);
    return watch->cancel && *watch->cancel && (*watch->cancel)() ? 1 : 0;
}

// The whole file is held in memory.
std::string FtpClient::Download(const std::string& path) {
    std::string data;
    Prepare(path);
    Curl().easy_setopt(curl_, CURLOPT_WRITEFUNCTION, AppendTo);
    Curl().easy_setopt(curl_, CURLOPT_WRITEDATA, &data);
    Perform("RETR " + path);
    return data;
}

void FtpClient::DownloadToFile(const std::string& path, const std::string& target) {
    // The file is written under a work name and renamed over target only once complete, so a
    // failed download leaves target as it was.
    const std::string temporary = WorkName(target);
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        throw FtpError("Cannot create " + target + ": " + std::strerror(errno), CURLE_WRITE_ERROR);
    try {
        Prepare(path);
        Curl().easy_setopt(curl_, CURLOPT_WRITEFUNCTION, WriteToFile);
        Curl().easy_setopt(curl_, CURLOPT_WRITEDATA, out);
        Perform("RETR " + path);
        // The data is flushed to disk before the rename, so target is never replaced by a
        // half-written file.
        if (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0)
            throw FtpError("Cannot write " + target, CURLE_WRITE_ERROR);
    } catch (...) {
        std::fclose(out);
        ::unlink(temporary.c_str());
        throw;
    }
    std::fclose(out);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw FtpError("Cannot write " + target + ": " + std::strerror(errno), CURLE_WRITE_ERROR);
    }
}

std::vector<FtpItem> FtpClient::List(const std::string& folder) {
    // The trailing slash makes the URL a folder, so libcurl lists it.
    const std::string path = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
    if (mlsd_) {
        std::string text;
        Prepare(path);
        Curl().easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "MLSD");
        Curl().easy_setopt(curl_, CURLOPT_WRITEFUNCTION, AppendTo);
        Curl().easy_setopt(curl_, CURLOPT_WRITEDATA, &text);
        try {
            // Any FtpError here falls through to LIST; a stalled server then fails there as well.
            Perform("MLSD " + folder);
            return ParseFtpListing(text, true, std::chrono::system_clock::now());
        } catch (const FtpError&) {
            // A server without MLSD refuses it; then LIST must do, from now on.
        }
    }
    std::string text;
    Prepare(path);
    Curl().easy_setopt(curl_, CURLOPT_WRITEFUNCTION, AppendTo);
    Curl().easy_setopt(curl_, CURLOPT_WRITEDATA, &text);
    Perform("LIST " + folder);
    // LIST is used for good only once it has worked; a LIST that fails leaves MLSD to be tried
    // again next time.
    mlsd_ = false;
    return ParseFtpListing(text, false, std::chrono::system_clock::now());
}

void FtpClient::Delete(const std::string& path) {
    Commands("DELE", {path});
}

void FtpClient::RemoveFolder(const std::string& path) {
    Commands("RMD", {path});
}

void FtpClient::Rename(const std::string& from, const std::string& to) {
    SList quote;
    // RNFR and RNTO go as quote lines without "*", so a refusal fails the command.
    quote.Add("RNFR " + from);
    quote.Add("RNTO " + to);
    Prepare("/");
    Curl().easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    Curl().easy_setopt(curl_, CURLOPT_QUOTE, quote.list);
    Perform("RNTO " + to);
}

std::optional<SystemTime> FtpClient::Modified(const std::string& path) {
    if (!AskFacts(path, "MDTM"))
        return std::nullopt;
    long seconds = -1;
    // libcurl gives -1 when the server sent no time.
    Curl().easy_getinfo(curl_, CURLINFO_FILETIME, &seconds);
    if (seconds < 0)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(static_cast<std::time_t>(seconds));
}

void FtpClient::SetModified(const std::string& path, SystemTime when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    // The time is UTC in 14 digits, year first and seconds last.
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc);
    Commands("MFMT", {std::string(stamp) + " " + path});
}

} // namespace kelvo
