/*
 * Fetches a URL into memory with libcurl. Receive appends each chunk it is handed to Received
 * until the byte limit is reached, and Watch checks the cancel flag from the progress callback. A
 * curl failure, an oversized body or a failed library load all come back as nullopt.
 */
#include "net/HttpGet.h"

#include "net/CurlLibrary.h"

namespace kelvo {

namespace {

struct Received {
    std::string body;
    size_t limit = 0;
};

size_t Receive(char* data, size_t size, size_t count, void* target) {
    auto& received = *static_cast<Received*>(target);
    const size_t bytes = size * count;
    // Returning fewer bytes than given makes curl end with a write error. For example, with a
    // limit of 1048576, a body of 1048000 plus a chunk of 1000 stops the transfer.
    if (received.body.size() + bytes > received.limit)
        return 0; // ends the transfer: more than anyone sends as news
    received.body.append(data, bytes);
    return bytes;
}

int Watch(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* flag = static_cast<const std::atomic<bool>*>(cancel);
    // Any non-zero return aborts the transfer; a null flag never cancels.
    return flag && *flag ? 1 : 0;
}

} // namespace

std::optional<std::string> HttpGet(const std::string& url, size_t maxBytes,
                                   const std::atomic<bool>* cancel) {
    // The scheme check is a case-sensitive prefix test.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return std::nullopt;
    try {
        const CurlLibrary& curl = Curl();
        CURL* handle = curl.easy_init();
        if (!handle)
            return std::nullopt;
        Received received{{}, maxBytes};
        curl.easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl.easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl.easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible)");
        curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl.easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
        curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // HTTP statuses of 400 and above count as failures, so no error page is returned as a
        // body.
        curl.easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
        // Keeps curl from using signals for its time-outs, which suits calls from worker threads.
        curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
        curl.easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
        curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, Receive);
        curl.easy_setopt(handle, CURLOPT_WRITEDATA, &received);
        curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, Watch);
        curl.easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
        // Without this, curl never calls the progress function, and cancel would go unseen.
        curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        const CURLcode result = curl.easy_perform(handle);
        curl.easy_cleanup(handle);
        if (result != CURLE_OK)
            return std::nullopt;
        return received.body;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace kelvo
