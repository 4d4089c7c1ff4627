/*
 * Wraps an XXH3 128-bit streaming state. The constructor creates and resets it, Update feeds
 * bytes, and Hex reads the digest without closing the stream.
 */
#include "util/ContentHash.h"

#include <cstdio>
#include <xxhash.h>

namespace kelvo {

struct ContentHash::State {
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) {
    Reset();
}

ContentHash::~ContentHash() = default;

void ContentHash::Reset() {
    XXH3_128bits_reset(state_->xxh);
}

void ContentHash::Update(const void* data, size_t size) {
    XXH3_128bits_update(state_->xxh, data, size);
}

std::string ContentHash::Hex() const {
    const XXH128_hash_t hash = XXH3_128bits_digest(state_->xxh);
    char text[33];
    // High half first, each half zero-padded to 16 hex digits, so the text is always 32 characters
    // and the buffer's 33rd holds the terminator.
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return text;
}

} // namespace kelvo
