// libcurl, loaded when the first request is built instead of when the program starts: a window process
// that sends no request (shared sign-in off, or no record stored) never maps libcurl nor the TLS, LDAP,
// SSH and SASL libraries it depends on.
#pragma once

#include <curl/curl.h>

namespace signin {

struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// libcurl with curl_global_init done: loaded by the first call (thread-safe), then kept for the
// life of the process. Null when the library or one of its functions cannot be found.
const CurlLibrary* curl_library();

}  // namespace signin
