#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace kelvo {

class ContentHash;

// A readable stream of bytes an endpoint writes somewhere.
class TStream {
public:
    virtual ~TStream() = default;
    virtual int64_t Size() const = 0;
    virtual void Rewind() = 0;
    // Up to size bytes; 0 at the end. Raises on a read error.
    virtual size_t Read(void* buffer, size_t size) = 0;
    // The open file behind the stream, for in-kernel copies; -1 for none.
    virtual int Descriptor() const { return -1; }
    // The mode and times of that file, as it was opened; none for others.
    virtual const struct stat* Facts() const { return nullptr; }
    // Whether the file changed since its facts were taken, once count bytes
    // of it were read: its size or time is another now, or it had another
    // number of bytes. Never for streams of no file.
    virtual bool ChangedSince(int64_t count) const {
        (void)count;
        return false;
    }
    // Takes the file's facts anew and rewinds, for another read of it.
    virtual void Renew() { Rewind(); }
};

// A file opened for reading.
class FileReadStream : public TStream {
public:
    // None when the file cannot be opened.
    static std::unique_ptr<FileReadStream> Open(const std::string& path);
    // The file of that name in an open folder; path names it in messages.
    static std::unique_ptr<FileReadStream> OpenAt(int folder, const std::string& name,
                                                  const std::string& path);
    ~FileReadStream() override;
    int64_t Size() const override;
    void Rewind() override;
    size_t Read(void* buffer, size_t size) override;
    int Descriptor() const override { return fd_; }
    const struct stat* Facts() const override { return &facts_; }
    bool ChangedSince(int64_t count) const override;
    void Renew() override;

private:
    FileReadStream(int fd, std::string path, const struct stat& facts)
        : fd_(fd), path_(std::move(path)), facts_(facts) {}
    int fd_;
    std::string path_;
    struct stat facts_; // when opened: a copy takes the file as it was then
    bool read_ = false; // positioned at the start until something was read
};

// Another stream read through, its bytes fed to a content hash on the way:
// what an upload sends is what the set's record vouches for.
class HashingStream : public TStream {
public:
    HashingStream(TStream& inner, ContentHash& hash) : inner_(inner), hash_(hash) {}
    int64_t Size() const override { return inner_.Size(); }
    void Rewind() override;
    size_t Read(void* buffer, size_t size) override;
    const struct stat* Facts() const override { return inner_.Facts(); }
    bool ChangedSince(int64_t count) const override { return inner_.ChangedSince(count); }
    void Renew() override;

private:
    TStream& inner_;
    ContentHash& hash_;
};

// Bytes in memory (a downloaded file, an archive member).
class MemoryStream : public TStream {
public:
    explicit MemoryStream(std::string data) : data_(std::move(data)) {}
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    void Rewind() override { at_ = 0; }
    size_t Read(void* buffer, size_t size) override;
    const std::string& Data() const { return data_; }

private:
    std::string data_;
    size_t at_ = 0;
};

} // namespace kelvo
