/*
 * Loads libcurl at run time with dlopen and fills a table of function pointers, one per function
 * used. Curl() builds the table at its first call through a function-local static. Concurrent
 * first callers therefore wait for a single load, and a load that throws is tried again on the
 * next call.
 */
#include "net/CurlLibrary.h"

#include <dlfcn.h>
#include <mutex>
#include <stdexcept>
#include <string>

namespace kelvo {

namespace {

template <typename Function> void Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        throw std::runtime_error(std::string("libcurl lacks ") + name);
}

CurlLibrary Load() {
    // RTLD_NOW resolves every symbol at load, so a broken library fails here rather than at some
    // later call. RTLD_LOCAL keeps its symbols out of the global lookup.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror can return null, hence the "?" fallback.
        const char* reason = ::dlerror();
        throw std::runtime_error(std::string("Cannot load libcurl: ") + (reason ? reason : "?"));
    }
    // Value-initialised, so every pointer is null until Bind sets it.
    CurlLibrary curl{};
    Bind(library, "curl_easy_init", curl.easy_init);
    Bind(library, "curl_easy_cleanup", curl.easy_cleanup);
    Bind(library, "curl_easy_reset", curl.easy_reset);
    Bind(library, "curl_easy_setopt", curl.easy_setopt);
    Bind(library, "curl_easy_getinfo", curl.easy_getinfo);
    Bind(library, "curl_easy_perform", curl.easy_perform);
    Bind(library, "curl_easy_strerror", curl.easy_strerror);
    Bind(library, "curl_easy_escape", curl.easy_escape);
    Bind(library, "curl_free", curl.free);
    Bind(library, "curl_slist_append", curl.slist_append);
    Bind(library, "curl_slist_free_all", curl.slist_free_all);
    // The library stays loaded for the life of the process.
    return curl;
}

} // namespace

const CurlLibrary& Curl() {
    static const CurlLibrary curl = Load();
    return curl;
}

} // namespace kelvo
