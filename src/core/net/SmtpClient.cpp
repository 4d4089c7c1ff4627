/*
 * Sends one ready-made message over SMTP with libcurl. SendSmtpMail checks its input, gets the
 * library and a handle, and hands them to Send. Send builds the envelope and streams the text
 * through ReadMessage. The handle is cleaned up whatever the result. MailDateNow formats the local
 * time for a Date header.
 */
#include "net/SmtpClient.h"

#include "net/CurlLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kelvo {

namespace {

struct Upload {
    // Holds a reference, so the message must outlive the transfer; here it is the caller's
    // argument.
    const std::string& text;
    size_t sent = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* data) {
    Upload& upload = *static_cast<Upload*>(data);
    // Copies no more than the buffer holds. Returning 0 once everything is sent tells curl the
    // upload is over. For example, a 5000-byte message with a 16384-byte buffer gives 5000, then
    // 0.
    const size_t n = std::min(size * count, upload.text.size() - upload.sent);
    std::memcpy(buffer, upload.text.data() + upload.sent, n);
    upload.sent += n;
    return n;
}

bool Send(const CurlLibrary& curl, CURL* handle, const std::string& host, long port,
          const std::string& fromAddress, const std::vector<std::string>& recipients,
          const std::string& message) {
    curl_slist* rcpt = nullptr;
    for (const std::string& address : recipients)
        rcpt = curl.slist_append(rcpt, ("<" + address + ">").c_str());
    // libcurl sends the URL's path as the name in its EHLO greeting.
    const std::string url = "smtp://" + host + ":" + std::to_string(port) + "/localhost";
    const std::string from = "<" + fromAddress + ">";
    Upload upload{message};
    curl.easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl.easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
    curl.easy_setopt(handle, CURLOPT_MAIL_RCPT, rcpt);
    // Makes curl send the data from the read callback as the mail body.
    curl.easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl.easy_setopt(handle, CURLOPT_READFUNCTION, ReadMessage);
    curl.easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 20L);
    curl.easy_setopt(handle, CURLOPT_TIMEOUT, 120L);
    const CURLcode result = curl.easy_perform(handle);
    // The recipient list is freed only after perform, because curl reads it during the transfer.
    curl.slist_free_all(rcpt);
    return result == CURLE_OK;
}

} // namespace

bool SendSmtpMail(const std::string& host, long port, const std::string& fromAddress,
                  const std::vector<std::string>& recipients, const std::string& message) {
    // Fails at once, without loading libcurl.
    if (host.empty() || recipients.empty())
        return false;
    try {
        const CurlLibrary& curl = Curl();
        CURL* handle = curl.easy_init();
        if (!handle)
            return false;
        const bool sent = Send(curl, handle, host, port, fromAddress, recipients, message);
        curl.easy_cleanup(handle); // closes the connection also after a failure
        return sent;
    } catch (...) {
        return false;
    }
}

std::string MailDateNow() {
    // Fixed English names are used, because Date headers are not localised the way strftime output
    // would be.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC. For example, 7200 gives 120 minutes, written "+0200",
    // and -16200 gives -270, written "-0430".
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[local.tm_wday], local.tm_mday, months[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

} // namespace kelvo
