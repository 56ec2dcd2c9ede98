// A GLib thread pool that runs C++ jobs.
#pragma once

#include <glib.h>

#include <functional>
#include <string>

namespace fw {

class ThreadPool {
 public:
  ThreadPool(std::string name, int max_threads);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();
  // False when the job could not be queued; the job is then destroyed without running.
  bool push(std::function<void()> job);

 private:
  static void run_job(gpointer job, gpointer pool);
  std::string name_;
  GThreadPool* pool_ = nullptr;
};

}  // namespace fw
