#include "signin_dir.h"
#include "signin_test_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The lock failed, and for this reason.
template <class Reason>
bool failed_with(const signin::LockResult& result) {
  return !result && std::holds_alternative<Reason>(result.error());
}

using namespace std::chrono_literals;
using signin::DeviceLock;
using signin::LockBusy;
using signin::LockIoError;

// Time stands still except when the lock sleeps; every sleep is recorded.
struct FakeClock {
  std::chrono::steady_clock::time_point monotonic{std::chrono::hours(1000)};
  std::chrono::system_clock::time_point wall = std::chrono::system_clock::now();
  std::vector<std::chrono::milliseconds> sleeps;

  signin::LockClock lock_clock() {
    signin::LockClock clock;
    clock.monotonic = [this] { return monotonic; };
    clock.wall = [this] { return wall; };
    clock.sleep = [this](std::chrono::milliseconds d) {
      sleeps.push_back(d);
      monotonic += d;
    };
    return clock;
  }
};

std::chrono::system_clock::time_point mtime_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

class DeviceLockTest : public ::testing::Test {
 protected:
  std::filesystem::path dir() const { return tmp_.path() / "parent" / "signin"; }
  std::filesystem::path lock_file() const { return dir() / "device.lock"; }
  // A lock another process holds: its text is never read.
  void hold_foreign_lock() { signin_test::write_file(lock_file(), "4242\n"); }

  signin_test::TempDir tmp_;
  FakeClock clock_;
  int polls_ = 0;
};

TEST_F(DeviceLockTest, acquire_creates_the_directory_and_writes_the_pid) {
  auto result = signin::acquire_device_lock(dir(), 3000ms);
  ASSERT_TRUE(result.ok());
  auto& lock = result.value();
  EXPECT_TRUE(lock.held);
  EXPECT_EQ(lock.path, lock_file());
  EXPECT_EQ(signin_test::read_file(lock_file()), std::to_string(::getpid()) + "\n");
  EXPECT_EQ(std::filesystem::status(dir()).permissions(), std::filesystem::perms::owner_all);

  signin::release_device_lock(lock);
  EXPECT_FALSE(lock.held);
  EXPECT_FALSE(std::filesystem::exists(lock_file()));
  // Releasing again removes nothing, not even a lock someone else took meanwhile.
  hold_foreign_lock();
  signin::release_device_lock(lock);
  EXPECT_TRUE(std::filesystem::exists(lock_file()));
}

TEST_F(DeviceLockTest, sets_0700_on_an_existing_directory) {
  std::filesystem::create_directories(dir());
  std::filesystem::permissions(dir(), std::filesystem::perms::all);
  auto result = signin::acquire_device_lock(dir(), 0ms);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(std::filesystem::status(dir()).permissions(), std::filesystem::perms::owner_all);
  signin::release_device_lock(result.value());
}

TEST_F(DeviceLockTest, dropping_a_lock_does_not_release_it) {
  {
    auto result = signin::acquire_device_lock(dir(), 0ms);
    ASSERT_TRUE(result.ok());
  }
  EXPECT_TRUE(std::filesystem::exists(lock_file()));
  auto again = signin::acquire_device_lock(dir(), 0ms, clock_.lock_clock());
  EXPECT_TRUE(failed_with<LockBusy>(again));
}

TEST_F(DeviceLockTest, zero_time_out_makes_exactly_one_attempt) {
  auto free_lock = signin::acquire_device_lock(dir(), 0ms, clock_.lock_clock());
  ASSERT_TRUE(free_lock.ok());
  auto busy = signin::acquire_device_lock(dir(), 0ms, clock_.lock_clock());
  EXPECT_TRUE(failed_with<LockBusy>(busy));
  EXPECT_TRUE(clock_.sleeps.empty());
  signin::release_device_lock(free_lock.value());
}

TEST_F(DeviceLockTest, live_holder_gives_busy_after_the_time_out_polling_every_40_ms) {
  hold_foreign_lock();
  auto result = signin::acquire_device_lock(dir(), 3000ms, clock_.lock_clock());
  EXPECT_TRUE(failed_with<LockBusy>(result));
  ASSERT_EQ(clock_.sleeps.size(), 75u);  // attempts at 0, 40, ... 3000 ms
  for (const auto d : clock_.sleeps) EXPECT_EQ(d, 40ms);
  EXPECT_TRUE(std::filesystem::exists(lock_file()));
}

TEST_F(DeviceLockTest, takes_the_lock_once_the_holder_lets_go) {
  hold_foreign_lock();
  auto clock = clock_.lock_clock();
  clock.sleep = [this](std::chrono::milliseconds d) {
    clock_.monotonic += d;
    if (++polls_ == 3) std::filesystem::remove(lock_file());
  };
  auto result = signin::acquire_device_lock(dir(), 3000ms, clock);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(polls_, 3);
  signin::release_device_lock(result.value());
}

struct StaleCase {
  const char* name;
  std::chrono::system_clock::duration age;
  bool broken;
};

TEST_F(DeviceLockTest, stale_rule_by_the_wall_clock) {
  const std::vector<StaleCase> cases = {
      {"exactly 20 s old", 20s, false},
      {"20 s and 1 ns old", 20s + 1ns, true},
      {"21 s old", 21s, true},
      {"an hour old", 1h, true},
      {"19.999 s old", 19999ms, false},
      {"fresh", 0s, false},
      {"1 ns in the future", -1ns, false},
      {"an hour in the future", -1h, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hold_foreign_lock();
    FakeClock clock;
    clock.wall = mtime_of(lock_file()) + c.age;
    auto result = signin::acquire_device_lock(dir(), 200ms, clock.lock_clock());
    if (c.broken) {
      ASSERT_TRUE(result.ok());
      EXPECT_TRUE(clock.sleeps.empty()) << "a stale lock is retried at once";
      EXPECT_EQ(signin_test::read_file(lock_file()), std::to_string(::getpid()) + "\n");
      signin::release_device_lock(result.value());
    } else {
      EXPECT_TRUE(failed_with<LockBusy>(result));
      EXPECT_EQ(clock.sleeps.size(), 5u);
      EXPECT_EQ(signin_test::read_file(lock_file()), "4242\n");
    }
    std::filesystem::remove(lock_file());
  }
  // A stale lock file without write permission is broken all the same.
  hold_foreign_lock();
  std::filesystem::permissions(lock_file(), std::filesystem::perms::owner_read);
  FakeClock clock;
  clock.wall = mtime_of(lock_file()) + 1h;
  auto result = signin::acquire_device_lock(dir(), 200ms, clock.lock_clock());
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(clock.sleeps.empty());
  signin::release_device_lock(result.value());
}

TEST_F(DeviceLockTest, stale_lock_that_cannot_be_removed_waits_out_the_time_out) {
  // A directory in the lock's place: old enough to be stale, but not removable as a file.
  std::filesystem::create_directories(lock_file() / "inside");
  clock_.wall = mtime_of(lock_file()) + 1h;
  auto result = signin::acquire_device_lock(dir(), 400ms, clock_.lock_clock());
  EXPECT_TRUE(failed_with<LockBusy>(result));
  EXPECT_EQ(clock_.sleeps.size(), 10u);
}

TEST_F(DeviceLockTest, unreadable_lock_metadata_counts_as_live) {
  // A dangling symbolic link exists for exclusive creation but has no metadata to judge its age by.
  std::filesystem::create_directories(dir());
  std::filesystem::create_symlink(tmp_.path() / "nowhere", lock_file());
  clock_.wall += 1h;
  auto result = signin::acquire_device_lock(dir(), 80ms, clock_.lock_clock());
  EXPECT_TRUE(failed_with<LockBusy>(result));
  EXPECT_EQ(clock_.sleeps.size(), 2u);
}

// Some other program's flock on the sign-in directory or on the lock file neither keeps a stale lock from
// being broken nor delays a release.
TEST_F(DeviceLockTest, an_outside_flock_neither_keeps_a_stale_lock_nor_delays_a_release) {
  hold_foreign_lock();
  const int on_dir = ::open(dir().c_str(), O_RDONLY | O_DIRECTORY);
  const int on_file = ::open(lock_file().c_str(), O_RDONLY);
  ASSERT_GE(on_dir, 0);
  ASSERT_GE(on_file, 0);
  ASSERT_EQ(::flock(on_dir, LOCK_EX), 0);
  ASSERT_EQ(::flock(on_file, LOCK_EX), 0);

  FakeClock stale;
  stale.wall = mtime_of(lock_file()) + 1h;
  auto result = signin::acquire_device_lock(dir(), 200ms, stale.lock_clock());
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(stale.sleeps.empty());

  const auto start = std::chrono::steady_clock::now();
  signin::release_device_lock(result.value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 40ms);
  EXPECT_FALSE(std::filesystem::exists(lock_file()));
  ::close(on_file);
  ::close(on_dir);
}

// While another process judges a stale lock (it holds the removal lock on that file), this one waits for
// it like for a live lock, and breaks the lock itself once the other has let go without breaking it.
TEST_F(DeviceLockTest, a_stale_lock_another_breaker_is_judging_is_waited_for) {
  hold_foreign_lock();
  const int other = ::open(lock_file().c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &range), 0);

  FakeClock clock;
  clock.wall = mtime_of(lock_file()) + 1h;
  auto lock_clock = clock.lock_clock();
  lock_clock.sleep = [&](std::chrono::milliseconds d) {
    clock.sleeps.push_back(d);
    clock.monotonic += d;
    if (clock.sleeps.size() == 2) ::close(other);
  };
  auto result = signin::acquire_device_lock(dir(), 3000ms, lock_clock);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(clock.sleeps.size(), 2u);
  EXPECT_EQ(signin_test::read_file(lock_file()), std::to_string(::getpid()) + "\n");
  signin::release_device_lock(result.value());
}

TEST_F(DeviceLockTest, busy_comes_at_the_time_out_not_a_poll_later) {
  struct Case {
    std::chrono::milliseconds timeout;
    std::vector<std::chrono::milliseconds> sleeps;
  };
  const std::vector<Case> cases = {
      {100ms, {40ms, 40ms, 20ms}},
      {41ms, {40ms, 1ms}},
      {40ms, {40ms}},
      {1ms, {1ms}},
  };
  hold_foreign_lock();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout.count());
    FakeClock clock;
    EXPECT_TRUE(failed_with<LockBusy>(signin::acquire_device_lock(dir(), c.timeout, clock.lock_clock())));
    EXPECT_EQ(clock.sleeps, c.sleeps);
  }
}

TEST_F(DeviceLockTest, directory_that_cannot_be_made_is_an_io_error) {
  signin_test::write_file(tmp_.path() / "file", "x");
  auto result = signin::acquire_device_lock(tmp_.path() / "file" / "signin", 3000ms, clock_.lock_clock());
  ASSERT_TRUE(failed_with<LockIoError>(result));
  EXPECT_FALSE(std::get<LockIoError>(result.error()).text.empty());
  EXPECT_TRUE(clock_.sleeps.empty());
}

}  // namespace
