#pragma once

#include <curl/curl.h>

namespace kelvo {

// The libcurl functions the transfers use, loaded when the first transfer
// needs them: linking the library would make every start of the program
// load its long chain of libraries, also when no transfer follows.
struct CurlLibrary {
    decltype(&(curl_easy_init)) easy_init;
    decltype(&(curl_easy_cleanup)) easy_cleanup;
    decltype(&(curl_easy_reset)) easy_reset;
    decltype(&(curl_easy_setopt)) easy_setopt;
    decltype(&(curl_easy_getinfo)) easy_getinfo;
    decltype(&(curl_easy_perform)) easy_perform;
    decltype(&(curl_easy_strerror)) easy_strerror;
    decltype(&(curl_easy_escape)) easy_escape;
    decltype(&(curl_free)) free;
    decltype(&(curl_slist_append)) slist_append;
    decltype(&(curl_slist_free_all)) slist_free_all;
};

// Loads libcurl once; raises an error with the reason when it cannot.
const CurlLibrary& Curl();

} // namespace kelvo
