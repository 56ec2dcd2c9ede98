// The device lock between real processes.
#include "child_process.h"
#include "signin_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <signal.h>

namespace {

using signin_test::ChildProcess;

class LockProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesko-lock-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path dir() const { return root_ / "signin"; }

  std::vector<std::unique_ptr<ChildProcess>> start(int count, const std::vector<std::string>& args) {
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < count; ++i) {
      std::vector<std::string> argv{VESKO_SIGNIN_WORKER};
      argv.insert(argv.end(), args.begin(), args.end());
      children.push_back(std::make_unique<ChildProcess>(argv));
    }
    return children;
  }

  static std::vector<std::string> collect(std::vector<std::unique_ptr<ChildProcess>>& children) {
    std::vector<std::string> lines;
    for (auto& child : children) {
      auto out = child->read_all_lines();
      lines.insert(lines.end(), out.begin(), out.end());
      EXPECT_EQ(child->wait(), 0);
    }
    return lines;
  }

  std::filesystem::path root_;
};

TEST_F(LockProcessTest, contending_processes_hold_the_lock_one_at_a_time) {
  auto children = start(6, {"lock-loop", dir().string(), "25", "3", "3000"});
  const auto lines = collect(children);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "held"), 150);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "overlap"), 0);
  EXPECT_EQ(lines.size(), 150u);
  EXPECT_FALSE(std::filesystem::exists(dir() / "device.lock"));
}

TEST_F(LockProcessTest, waiters_give_up_after_their_time_out_and_one_poll_at_most) {
  ChildProcess holder({VESKO_SIGNIN_WORKER, "hold", dir().string(), "4000"});
  ASSERT_EQ(holder.read_line(), "locked");
  auto waiters = start(4, {"lock-loop", dir().string(), "1", "0", "500"});
  const auto lines = collect(waiters);
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& line : lines) {
    ASSERT_EQ(line.rfind("busy ", 0), 0u) << line;
    const int waited = std::stoi(line.substr(5));
    EXPECT_GE(waited, 500) << line;
    // One poll of 40 ms past the time-out, and some leeway for a loaded machine.
    EXPECT_LE(waited, 500 + 40 + 150) << line;
  }
  EXPECT_EQ(holder.wait(), 0);
}

TEST_F(LockProcessTest, stale_lock_is_broken_once_and_the_lock_stays_exclusive) {
  std::filesystem::create_directories(dir());
  const auto lock = dir() / "device.lock";
  std::ofstream(lock) << "99999\n";
  const auto stale = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60);
  std::filesystem::last_write_time(lock, stale);

  // All start at once and meet the stale lock together; each then holds the lock long enough that a second
  // breaker removing a fresh lock would show as an overlap.
  auto children = start(10, {"lock-loop", dir().string(), "2", "30", "5000"});
  const auto lines = collect(children);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "held"), 20);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "overlap"), 0);
  EXPECT_FALSE(std::filesystem::exists(lock));
}

TEST_F(LockProcessTest, lock_left_by_a_process_that_ended_blocks_until_stale) {
  auto children = start(1, {"hold", dir().string(), "0"});
  collect(children);
  std::filesystem::create_directories(dir());
  std::ofstream(dir() / "device.lock") << "1\n";  // as if the holder had died
  auto waiters = start(1, {"lock-loop", dir().string(), "1", "0", "200"});
  auto lines = collect(waiters);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("busy", 0), 0u);

  std::filesystem::last_write_time(dir() / "device.lock",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::seconds(21));
  waiters = start(1, {"lock-loop", dir().string(), "1", "0", "200"});
  lines = collect(waiters);
  EXPECT_EQ(lines, std::vector<std::string>{"held"});
}

std::filesystem::file_time_type::duration age_of(const std::filesystem::path& file) {
  return std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(file);
}

// A holder keeps its lock fresh, so an application that breaks locks older than 20 s never breaks a live
// one; once the holder is dead the file ages again and goes stale like before.
TEST_F(LockProcessTest, a_held_lock_is_kept_fresh_and_ages_once_its_holder_died) {
  using namespace std::chrono_literals;
  ChildProcess holder({VESKO_SIGNIN_WORKER, "hold", dir().string(), "30000"});
  ASSERT_EQ(holder.read_line(), "locked");
  const auto lock = dir() / "device.lock";
  // As if it had been held for 15 s already: without a refresh it would be stale 5 s from now.
  std::filesystem::last_write_time(lock, std::filesystem::file_time_type::clock::now() - 15s);
  std::this_thread::sleep_for(6s);
  EXPECT_LT(age_of(lock), 6s);
  auto waiters = start(1, {"lock-loop", dir().string(), "1", "0", "0"});
  auto lines = collect(waiters);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("busy", 0), 0u) << lines[0];

  ASSERT_EQ(::kill(holder.pid(), SIGKILL), 0);
  EXPECT_EQ(holder.wait(), -1);
  std::filesystem::last_write_time(lock, std::filesystem::file_time_type::clock::now() - 15s);
  std::this_thread::sleep_for(6s);
  EXPECT_GT(age_of(lock), 20s);
  waiters = start(1, {"lock-loop", dir().string(), "1", "0", "0"});
  EXPECT_EQ(collect(waiters), std::vector<std::string>{"held"});
}

}  // namespace
