/*
 * Runs C++ callables on GLib worker threads, handing each through the C interface as a heap
 * pointer. push() moves the job to the heap, and run_job() calls and destroys it on a worker. The
 * pool object itself travels as GLib's user data, so it must stay at one address.
 */
#include "framework/thread_pool.h"

#include "base/glib_ptr.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace fw {

ThreadPool::ThreadPool(std::string name, int max_threads) : name_(std::move(name)) {
  base::GErrorPtr error;
  pool_ = g_thread_pool_new(&ThreadPool::run_job, this, max_threads, FALSE, error.out());
  if (!pool_) std::fprintf(stderr, "%s: cannot create thread pool: %s\n", name_.c_str(), base::message_of(error));
}

// Blocks until the last job ends, so name_ is still there for run_job's messages.
ThreadPool::~ThreadPool() {
  // Queued jobs still run; the caller's state outlives the pool.
  if (pool_) g_thread_pool_free(pool_, FALSE, TRUE);
}

bool ThreadPool::push(std::function<void()> job) {
  if (!pool_) return false;
  auto owned = std::make_unique<std::function<void()>>(std::move(job));
  base::GErrorPtr error;
  if (!g_thread_pool_push(pool_, owned.get(), error.out())) {
    std::fprintf(stderr, "%s: cannot queue a job: %s\n", name_.c_str(), base::message_of(error));
    return false;
  }
  owned.release();  // run_job takes it over
  return true;
}

void ThreadPool::run_job(gpointer job, gpointer pool) {
  std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(job));
  // An exception must not unwind into GLib's C frames, so it ends here as a message on stderr.
  try {
    (*owned)();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: a job failed: %s\n", static_cast<ThreadPool*>(pool)->name_.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: a job failed\n", static_cast<ThreadPool*>(pool)->name_.c_str());
  }
}

}  // namespace fw
