/*
 * Keeps the recorded thread's id in an atomic, as the check may read it from another thread.
 */
#include "framework/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace fw {

namespace {
std::atomic<std::thread::id> g_main_thread{};
}  // namespace

void record_main_thread() { g_main_thread.store(std::this_thread::get_id()); }

void assert_main_thread(const char* function) {
  const std::thread::id main = g_main_thread.load();
  // A default id belongs to no running thread, so it means none recorded.
  if (main != std::thread::id() && main != std::this_thread::get_id())
    g_error("%s runs on the main thread only, and was called on another thread", function);
}

}  // namespace fw
