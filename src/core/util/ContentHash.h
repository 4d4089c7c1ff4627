#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace kelvo {

// The content hash of a copy (XXH3-128), fed piece by piece as the bytes
// pass; fast enough to go along with every copy.
class ContentHash {
public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void Reset();
    void Update(const void* data, size_t size);
    // 32 lower-case hex digits of what was fed since the last Reset.
    std::string Hex() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kelvo
