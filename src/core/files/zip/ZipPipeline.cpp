/*
 * Turns queued ZIP members into an ordered stream of chunks. One reader thread cuts files, stored
 * members and in-memory data into chunks and pushes them in member order. Worker threads take the
 * chunks that need it, compute their CRC and deflate them. The consumer takes chunks from Next in
 * push order, each once it is done. All queues and counters share one mutex and one condition
 * variable, and a byte budget makes a slow consumer stall the reader.
 */
#include "files/zip/ZipPipeline.h"

#include "files/zip/ChunkCompressor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

// Fills buffer from fd up to its capacity or the end of the file.
size_t ReadFull(int fd, uint8_t* buffer, size_t capacity) {
    // Loops over short reads and EINTR, so a result below capacity means the end of the file was
    // reached.
    size_t done = 0;
    while (done < capacity) {
        const ssize_t n = ::read(fd, buffer + done, capacity - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ZipError(std::strerror(errno));
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

// A file that changes while it is read is read again, a few times: a member
// holds one version of it, never a mix.
constexpr int kReadAttempts = 3;

// One process-wide hook, called from the reader thread with the bytes read so far.
ZipReadHook& ReadHook() {
    static ZipReadHook hook;
    return hook;
}

bool SameFile(const struct stat& before, const struct stat& after, uint64_t read) {
    // The file counts as unchanged when all bytes of the size seen at open were read and its size
    // and nanosecond modification time are the same afterwards.
    return read == static_cast<uint64_t>(before.st_size) && after.st_size == before.st_size &&
           after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

} // namespace

void SetZipReadHook(ZipReadHook hook) {
    ReadHook() = std::move(hook);
}

ZipPipeline::ZipPipeline(const std::vector<ZipQueued>& members, unsigned threads)
    : members_(members) {
    // hardware_concurrency may report 0, hence at least one worker; with 4 workers the budget is
    // 10 chunks' worth.
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    budget_ = (2 * threads + 2) * kChunkSize;
    threads_.emplace_back(&ZipPipeline::ReadAll, this);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back(&ZipPipeline::Work, this);
}

ZipPipeline::~ZipPipeline() {
    // Waiters wake and find stop_ set: Push queues nothing more and the workers return.
    stop_ = true;
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void ZipPipeline::Push(ChunkPtr chunk, bool compress) {
    std::unique_lock lock(mutex_);
    // Waits while the bytes in flight reach the budget, but an empty order queue always lets a
    // chunk in, so the stream never stalls with nothing queued.
    changed_.wait(lock, [&] { return stop_ || order_.empty() || inFlight_ < budget_; });
    if (stop_)
        return;
    // The charge comes from the capacity at push time, at least 1, and is kept on the chunk, so
    // Next subtracts the same amount after compression has replaced Data.
    chunk->Charged = std::max(chunk->Data.capacity(), size_t{1});
    inFlight_ += chunk->Charged;
    // A chunk that is not to be compressed is ready at once; only the others go to the workers.
    chunk->Done = !compress;
    order_.push_back(chunk);
    if (compress)
        todo_.push_back(std::move(chunk));
    changed_.notify_all();
}

std::shared_ptr<ZipChunk> ZipPipeline::Next() {
    std::unique_lock lock(mutex_);
    // Only the oldest chunk can leave, so a chunk one worker finished early waits for those pushed
    // before it; nullptr comes once the reader is done and every chunk is taken.
    changed_.wait(lock, [&] {
        return (!order_.empty() && order_.front()->Done) || (order_.empty() && readerDone_);
    });
    if (order_.empty())
        return nullptr;
    ChunkPtr chunk = std::move(order_.front());
    order_.pop_front();
    inFlight_ -= chunk->Charged;
    changed_.notify_all();
    return chunk;
}

void ZipPipeline::ReadAll() {
    for (size_t i = 0; i < members_.size() && !stop_; ++i) {
        try {
            ReadMember(i);
        } catch (const std::exception& error) {
            // On the first failure the error travels as a chunk of its own and no later member is
            // read, so the consumer meets the error in order.
            auto chunk = std::make_shared<ZipChunk>();
            chunk->Member = i;
            chunk->Error = error.what();
            Push(std::move(chunk), false);
            break;
        }
    }
    // Set under the lock so Next and the workers cannot miss the wake.
    std::lock_guard lock(mutex_);
    readerDone_ = true;
    changed_.notify_all();
}

void ZipPipeline::ReadMember(size_t index) {
    const ZipQueued& member = members_[index];
    switch (member.What) {
    case ZipQueued::Kind::File:
        return ReadFile(index, member);
    case ZipQueued::Kind::Raw:
        return ReadRaw(index, member);
    case ZipQueued::Kind::Data:
    // Data and folder members become one chunk, both first and last, and go through the workers
    // for their CRC.
    case ZipQueued::Kind::Folder: {
        auto chunk = std::make_shared<ZipChunk>();
        chunk->Member = index;
        chunk->First = chunk->Last = true;
        chunk->Data.assign(member.Bytes.begin(), member.Bytes.end());
        chunk->Modified = member.Info.Modified;
        chunk->UnixMode = member.Info.UnixMode;
        Push(std::move(chunk), true);
        return;
    }
    }
}

void ZipPipeline::ReadFile(size_t index, const ZipQueued& member) {
    // An attempt that saw the file change returns false, and the next attempt starts over with a
    // new first chunk for the same member; only the last attempt marks its last chunk with an
    // error.
    for (int attempt = 1; attempt <= kReadAttempts && !stop_; ++attempt)
        if (ReadFileOnce(index, member, attempt == kReadAttempts))
            return;
}

bool ZipPipeline::ReadFileOnce(size_t index, const ZipQueued& member, bool lastAttempt) {
    auto first = std::make_shared<ZipChunk>();
    first->Member = index;
    first->First = true;
    // A FIFO would block the open; only regular files are read.
    const int fd = ::open(member.Source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    std::string error;
    if (fd < 0 || ::fstat(fd, &info) != 0)
        error = std::strerror(errno);
    else if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) // a folder fails at its read
        error = "not a regular file";
    // A file that cannot be opened or is not regular becomes one skipped chunk and is not tried
    // again.
    if (!error.empty()) {
        first->Last = first->Skipped = true;
        first->Error = error;
        if (fd >= 0)
            ::close(fd);
        Push(std::move(first), false);
        return true;
    }
    const FileCloser closer{fd};
    first->Modified = SystemTime(std::chrono::seconds(info.st_mtim.tv_sec));
    first->UnixMode = static_cast<uint32_t>(info.st_mode);
    // The first chunk is sized by the file, with a byte more to see it grow.
    size_t capacity = static_cast<size_t>(std::min<uint64_t>(
        kChunkSize, static_cast<uint64_t>(std::max<off_t>(info.st_size, 0)) + 1));
    uint64_t total = 0;
    auto read = [&](ZipChunk& chunk) {
        chunk.Member = index;
        chunk.Data.resize(capacity);
        try {
            chunk.Data.resize(ReadFull(fd, chunk.Data.data(), capacity));
        } catch (const ZipError& error) {
            throw ZipError("Cannot read " + member.Source + ": " + error.what());
        }
        total += chunk.Data.size();
        if (ReadHook())
            ReadHook()(member.Source, total);
    };
    read(*first);
    ChunkPtr current = std::move(first);
    while (!stop_) {
        ChunkPtr next;
        // A full chunk may not be the end; an empty next chunk marks the end and is dropped.
        if (current->Data.size() == capacity) {
            capacity = kChunkSize;
            next = std::make_shared<ZipChunk>();
            read(*next);
        }
        current->Last = !next || next->Data.empty();
        struct stat after {};
        // Checked once, at the last chunk, against the stat taken at open.
        if (current->Last && (::fstat(fd, &after) != 0 || !SameFile(info, after, total))) {
            current->Changed = true;
            if (lastAttempt)
                current->Error =
                    "it changed while it was read, " + std::to_string(kReadAttempts) + " times";
        }
        Push(current, true);
        if (current->Last)
            return !current->Changed;
        current = std::move(next);
    }
    return true;
}

void ZipPipeline::ReadRaw(size_t index, const ZipQueued& member) {
    const uint64_t size = member.Stored.CompressedSize;
    uint64_t at = 0;
    // A do-while, so a member with no stored bytes still sends one empty chunk, first and last;
    // stored bytes pass on as they are and are never compressed again.
    do {
        auto chunk = std::make_shared<ZipChunk>();
        chunk->Member = index;
        chunk->First = at == 0;
        // A member copied as stored keeps its time and mode.
        chunk->Modified = member.Info.Modified;
        chunk->UnixMode = member.Info.UnixMode;
        const uint64_t take = std::min<uint64_t>(size - at, kChunkSize);
        const std::string bytes = member.From->ReadRaw(member.Stored, at, take);
        chunk->Data.assign(bytes.begin(), bytes.end());
        at += take;
        chunk->Last = at == size;
        Push(std::move(chunk), false);
    } while (at < size && !stop_);
}

void ZipPipeline::Compress(ZipChunk& chunk, int level, zip::ChunkCompressor& compressor) {
    chunk.InputSize = chunk.Data.size();
    // InputSize and the CRC are of the bytes before deflate; level 0 leaves the bytes stored.
    chunk.Crc = zip::Crc32(0, chunk.Data.data(), chunk.Data.size());
    if (level == 0)
        return;
    ByteBuffer output;
    compressor.Deflate(chunk.Data.data(), chunk.Data.size(), level, chunk.Last, output);
    chunk.Data = std::move(output);
}

void ZipPipeline::Work() {
    zip::ChunkCompressor compressor;
    for (;;) {
        ChunkPtr chunk;
        {
            std::unique_lock lock(mutex_);
            // A worker ends on stop, or when nothing is left and the reader is done.
            changed_.wait(lock, [&] { return stop_ || !todo_.empty() || readerDone_; });
            if (stop_ || todo_.empty())
                return;
            chunk = std::move(todo_.front());
            todo_.pop_front();
        }
        const ZipQueued& member = members_[chunk->Member];
        const bool folder = member.What == ZipQueued::Kind::Folder;
        try {
            // Folders get level 0, so only their CRC is computed.
            Compress(*chunk, folder ? 0 : member.Info.Level, compressor);
        } catch (const std::exception& error) {
            chunk->Error = error.what();
        }
        // Done is set even after an error, so Next never waits on a failed chunk.
        std::lock_guard lock(mutex_);
        chunk->Done = true;
        changed_.notify_all();
    }
}

} // namespace kelvo
