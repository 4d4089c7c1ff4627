/*
 * Implements the work source and destination endpoints share: reaching the owning task's run and
 * log, connecting a LAN share, and timing a chunked local write. WriteLocal and WriteLocalAt hand
 * a copy routine to WriteWith. WriteWith sets the bytes to go, opens the progress, passes
 * ProgressChunk as the per-chunk callback, and closes the progress whatever the copy's result.
 * ProgressChunk updates the speed and the run's counters, and returns false once the run asks to
 * stop.
 */
#include "files/Endpoint.h"

#include "files/LocalFiles.h"
#include "files/TaskLink.h"
#include "log/Debug.h"
#include "log/DebugTrace.h"
#include "log/LogEntry.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>

namespace kelvo {

EndpointHost* TfEndpoint::Host() const {
    // Null when there is no owner or the owner has no task, so callers check it before use.
    return FOwner && FOwner->FTask ? FOwner->FTask->RunHostOf() : nullptr;
}

void TfEndpoint::Log(int channel, int kind, const std::string& text) const {
    if (FOwner && FOwner->FTask)
        FOwner->FTask->Log().AddEntry(channel, kind, text);
}

std::string TfEndpoint::ConnectShare() {
    if (!FNetConnection)
        FNetConnection = std::make_unique<TNetConnection>();
    try {
        FNetConnection->SetLocalName("");
        FNetConnection->SetResourceType(TResourceTypes::rtAny);
        FNetConnection->SetReconnectAtLogon(false);
        FNetConnection->Password = FPassword;
        FNetConnection->Provider.clear();
        FNetConnection->RemoteName = FRemoteName;
        FNetConnection->UserName = FUserName;
        FNetConnection->Connect();
    } catch (const std::exception& error) {
        // The exception's text is returned as the failure message.
        return error.what();
    }
    // The share is reached through the file system where it is mounted.
    errno = 0;
    if (!IsDirectory(FRemoteName))
        return FRemoteName + ": " + (errno ? std::strerror(errno) : "not a folder");
    return {};
}

void TfEndpoint::BeginProgress() {
    DebugTrace(Msg("_DestTransfer"));
    FBusy |= kBusyTransfer;
    FStarted = std::chrono::system_clock::now();
    // A steady clock times the speed, so changes of the wall clock cannot skew it; FStarted keeps
    // the wall time.
    progressStart_ = std::chrono::steady_clock::now();
    progressBytes_ = 0;
    FSpeed = 0;
}

bool TfEndpoint::ProgressChunk(size_t bytes) {
    progressBytes_ += static_cast<int64_t>(bytes);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - progressStart_).count();
    if (elapsed > 0) // all bytes of the transfer so far, not just this chunk
        FSpeed = static_cast<double>(progressBytes_) / 1024 / elapsed;
    if (EndpointHost* host = Host()) {
        host->Transferred(static_cast<int64_t>(bytes));
        host->RefreshRow();
        return !host->StopRequested();
    }
    return true;
}

void TfEndpoint::EndProgress(const std::string& completeKey) {
    DebugTrace(Msg(completeKey));
    // FBusy is cleared whole, which drops a refresh flag as well as the transfer flag.
    FBusy = 0;
    FBytesToGo = 0;
    progressBytes_ = 0;
    if (EndpointHost* host = Host())
        host->RefreshRow();
}

int64_t
TfEndpoint::WriteWith(TStream& stream, int64_t failure, const std::string& completeKey,
                      const std::function<CopyResult(const std::function<bool(size_t)>&)>& copy) {
    DebugTrace(Msg("_localWrite"));
    FBytesToGo = stream.Size();
    BeginProgress();
    const CopyResult result = copy([&](size_t bytes) { return ProgressChunk(bytes); });
    EndProgress(completeKey);
    // A target that cannot be created yields 0, kept apart from a failed write, which yields the
    // caller's failure value.
    if (result == CopyResult::CannotCreate)
        return 0;
    if (result != CopyResult::Done)
        return failure;
    const int64_t size = stream.Size();
    // An empty stream that copied still counts as success, so it yields 1 and 0 keeps meaning the
    // target could not be created.
    return size > 0 ? size : 1;
}

int64_t TfEndpoint::WriteLocal(TStream& stream, const std::string& path, int64_t failure,
                               const std::string& completeKey) {
    return WriteWith(stream, failure, completeKey,
                     [&](const auto& chunk) { return CopyToFile(stream, path, chunk); });
}

int64_t TfEndpoint::WriteLocalAt(TStream& stream, int folder, const std::string& name,
                                 int64_t failure, const std::string& completeKey) {
    return WriteWith(stream, failure, completeKey,
                     [&](const auto& chunk) { return CopyToFileAt(stream, folder, name, chunk); });
}

} // namespace kelvo
