#pragma once

#include <atomic>
#include <optional>
#include <string>

namespace kelvo {

// The body of an HTTP or HTTPS GET as an old browser asks for it (HTTP/1.0,
// the agent "Mozilla/3.0 (compatible)", redirects followed); none on any
// failure: no connection, an HTTP error, a time-out (connect 10 s, all 30 s)
// or a body larger than maxBytes, or cancel set (looked at about once a
// second, also while connecting). Never another protocol, even redirected.
std::optional<std::string> HttpGet(const std::string& url, size_t maxBytes = 1 << 20,
                                   const std::atomic<bool>* cancel = nullptr);

} // namespace kelvo
