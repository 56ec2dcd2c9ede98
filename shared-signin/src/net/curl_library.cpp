/*
 * Opens libcurl with dlopen and fills a table of function pointers by name, at most once per
 * process. The first caller of curl_library() runs load() while concurrent callers wait for it.
 * Later calls get the same pointer, or the same null, because a failed load is not tried again.
 */
#include "net/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace signin {
namespace {

// The run-time name of the libcurl the headers come from (its ABI has kept this name since 7.16).
constexpr char kCurlSoname[] = "libcurl.so.4";

template <class Function>
bool find(void* library, const char* name, Function& function) {
  // The cast takes its type from the table member, so the compiler checks calls against the
  // libcurl headers, but nothing checks the loaded symbol's signature.
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const CurlLibrary* load() {
  static CurlLibrary curl;
  void* library = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  // The chain stops at the first missing name and leaves the later members null; callers then get
  // null, not the half-filled table.
  const bool complete =
      find(library, "curl_easy_init", curl.easy_init) && find(library, "curl_easy_cleanup", curl.easy_cleanup) &&
      find(library, "curl_easy_setopt", curl.easy_setopt) && find(library, "curl_easy_getinfo", curl.easy_getinfo) &&
      find(library, "curl_multi_init", curl.multi_init) && find(library, "curl_multi_cleanup", curl.multi_cleanup) &&
      find(library, "curl_multi_add_handle", curl.multi_add_handle) &&
      find(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
      find(library, "curl_multi_perform", curl.multi_perform) &&
      find(library, "curl_multi_info_read", curl.multi_info_read) && find(library, "curl_multi_poll", curl.multi_poll) &&
      find(library, "curl_slist_append", curl.slist_append) && find(library, "curl_slist_free_all", curl.slist_free_all);
  decltype(&::curl_global_init) global_init = nullptr;
  if (!complete || !find(library, "curl_global_init", global_init)) {
    dlclose(library);
    return nullptr;
  }
  // Runs before the table is handed out, so no caller can reach an easy or multi function ahead of
  // global set-up.
  global_init(CURL_GLOBAL_DEFAULT);
  return &curl;  // the library stays loaded: its handles may live until the process ends
}

}  // namespace

const CurlLibrary* curl_library() {
  static std::once_flag once;
  static const CurlLibrary* loaded = nullptr;
  std::call_once(once, [] { loaded = load(); });
  return loaded;
}

}  // namespace signin
