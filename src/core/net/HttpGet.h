#pragma once

#include <optional>
#include <string>

namespace kelvo {

// The body of an HTTP or HTTPS GET as an old browser asks for it (HTTP/1.0,
// the agent "Mozilla/3.0 (compatible)", redirects followed); none on any
// failure: no connection, an HTTP error, a time-out (connect 10 s, all 30 s)
// or a body larger than maxBytes. Never another protocol, even redirected.
std::optional<std::string> HttpGet(const std::string& url, size_t maxBytes = 1 << 20);

} // namespace kelvo
