/*
 * These tests cover the signed-out marker, a small text file that holds a time in milliseconds.
 * read_signed_out_at turns anything that is not a plain decimal in an ordinary file into 0, and
 * advance_signed_out_at must move the value forward without ever reporting a failure. Most tests
 * put a certain text or kind of file at the marker's path, call one or both functions, then look
 * at the value or at what is left on disk. The FIFO, link and huge-file tests check that an odd
 * file can neither hang the caller, lead it to another file nor use up memory.
 */
#include "signin_dir.h"
#include "signin_test_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The signin directory is not created here, so a test that writes no file also covers the case
// where the directory is absent.
class MarkerTest : public ::testing::Test {
 protected:
  std::filesystem::path dir() const { return tmp_.path() / "signin"; }
  std::filesystem::path marker() const { return dir() / "signed-out-at"; }
  signin_test::TempDir tmp_;
};

TEST_F(MarkerTest, reads_a_strict_signed_decimal) {
  struct Case {
    std::string text;
    int64_t value;
  };
  // A number outside the int64 range reads as 0 and is not clamped: 9223372036854775807 is kept,
  // one more gives 0. The literal "\xff" "12" is in two parts because a hex escape would otherwise
  // take the digits as well.
  const std::vector<Case> cases = {
      {"1234\n", 1234},
      {"  1234  \n", 1234},
      {"\t\r\n1234\u3000", 1234},  // any Unicode white space around it
      {"\u00a01234\u2028", 1234},
      {"+5", 5},
      {"-7\n", -7},
      {"0", 0},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"", 0},
      {"\n", 0},
      {"+", 0},
      {"-", 0},
      {"+-5", 0},
      {"--5", 0},
      {"12a", 0},
      {"1.5", 0},
      {"1 2", 0},
      {"0x10", 0},
      {"9223372036854775808", 0},
      {"-9223372036854775809", 0},
      {"\xff" "12", 0},  // not UTF-8
      {"12\xc3", 0},
      {"\u200b12", 0},  // zero width space is no white space
  };
  for (const auto& c : cases) {
    // Truncates the file, so nothing of the previous, perhaps longer, case remains.
    signin_test::write_file(marker(), c.text);
    EXPECT_EQ(signin::read_signed_out_at(dir()), c.value) << "text: " << c.text;
  }
}

TEST_F(MarkerTest, absent_or_unreadable_marker_reads_as_zero) {
  EXPECT_EQ(signin::read_signed_out_at(dir()), 0);
  std::filesystem::create_directories(marker());  // a directory cannot be read as text
  EXPECT_EQ(signin::read_signed_out_at(dir()), 0);
}

TEST_F(MarkerTest, advancing_an_absent_marker_writes_the_current_time) {
  const int64_t before = signin::now_millis();
  signin::advance_signed_out_at(dir());
  const int64_t after = signin::now_millis();
  const std::string text = signin_test::read_file(marker());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const int64_t value = signin::read_signed_out_at(dir());
  EXPECT_GE(value, before);
  EXPECT_LE(value, after);
  // The file must hold the number and one line feed, with no padding or sign added.
  EXPECT_EQ(text, std::to_string(value) + "\n");

  struct stat st {};
  ASSERT_EQ(::stat(marker().c_str(), &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(MarkerTest, advancing_a_marker_ahead_of_the_clock_adds_one) {
  // An hour ahead, so the clock cannot catch up during the test and the result can only come from
  // adding one to the old value.
  const int64_t ahead = signin::now_millis() + 3'600'000;
  signin_test::write_file(marker(), "  " + std::to_string(ahead) + "\n\n\n");
  signin::advance_signed_out_at(dir());
  EXPECT_EQ(signin_test::read_file(marker()), std::to_string(ahead + 1) + "\n");
  signin::advance_signed_out_at(dir());
  EXPECT_EQ(signin::read_signed_out_at(dir()), ahead + 2);
}

// Several rounds can fall within the same millisecond, where the clock alone would repeat a value;
// the step of one keeps the order strict.
TEST_F(MarkerTest, each_advance_is_strictly_greater) {
  int64_t last = signin::read_signed_out_at(dir());
  for (int i = 0; i < 50; ++i) {
    signin::advance_signed_out_at(dir());
    const int64_t now = signin::read_signed_out_at(dir());
    EXPECT_GT(now, last);
    last = now;
  }
}

TEST_F(MarkerTest, advancing_a_marker_behind_the_clock_takes_the_clock) {
  // Adding one would give -41, so a result at or after `before` shows that the clock was taken.
  signin_test::write_file(marker(), "-42\n");
  const int64_t before = signin::now_millis();
  signin::advance_signed_out_at(dir());
  EXPECT_GE(signin::read_signed_out_at(dir()), before);
}

TEST_F(MarkerTest, the_largest_value_stays_the_largest) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  // One more would overflow int64, so the value has to stay where it is.
  signin_test::write_file(marker(), std::to_string(max));
  signin::advance_signed_out_at(dir());
  EXPECT_EQ(signin::read_signed_out_at(dir()), max);
}

TEST_F(MarkerTest, unwritable_marker_is_ignored) {
  // A directory that is not empty can be neither opened for writing nor replaced by renaming a
  // file over it.
  std::filesystem::create_directories(marker() / "x");
  signin::advance_signed_out_at(dir());  // no crash, nothing reported
  signin_test::write_file(tmp_.path() / "file", "");
  // A regular file stands where a parent directory is needed, so the directory cannot be created
  // either.
  signin::advance_signed_out_at(tmp_.path() / "file" / "signin");
  SUCCEED();
}

// Sets a call left blocked on the FIFO at `fifo` free: both ends at once, so a blocked open for reading or
// writing returns, and once they close the reader sees the end.
std::function<void()> free_fifo(const std::filesystem::path& fifo) {
  // The path is captured by value because the returned function runs after the argument may be
  // gone. Both ends stay open for a second to give the blocked thread time to wake.
  return [fifo] {
    const int both = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (both >= 0) ::close(both);
  };
}

// The marker read in a child process of its own: its value, and the child's peak memory in KiB.
std::pair<int64_t, long> read_in_child(const std::filesystem::path& dir) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {-1, -1};
  const pid_t child = ::fork();
  // _exit ends the child without running the exit handlers or flushing the buffers it copied from
  // the test program.
  if (child == 0) {
    const int64_t value = signin::read_signed_out_at(dir);
    (void)!::write(pipe_fds[1], &value, sizeof value);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  int64_t value = -1;
  // The parent has already closed its own write end, so a child that dies before writing gives end
  // of file and the value -1 instead of a read that never returns.
  if (::read(pipe_fds[0], &value, sizeof value) != sizeof value) value = -1;
  ::close(pipe_fds[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  return {value, usage.ru_maxrss};
}

TEST_F(MarkerTest, a_fifo_in_place_of_the_marker_neither_blocks_nor_counts) {
  std::filesystem::create_directories(dir());
  ASSERT_EQ(::mkfifo(marker().c_str(), 0600), 0);
  // Starts at -1 so that the 0 expected below must have come from the call.
  int64_t read_value = -1;
  EXPECT_TRUE(signin_test::returns_without_hanging([&] { read_value = signin::read_signed_out_at(dir()); }, free_fifo(marker())));
  EXPECT_EQ(read_value, 0);
  EXPECT_TRUE(signin_test::returns_without_hanging([&] { signin::advance_signed_out_at(dir()); }, free_fifo(marker())));
  struct stat st {};
  // lstat looks at the entry itself; it must still be the FIFO, so advancing did not put a regular
  // file in its place.
  ASSERT_EQ(::lstat(marker().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(MarkerTest, a_symbolic_link_in_place_of_the_marker_is_never_followed) {
  // Another file of the user's, which a link planted in the sign-in directory points at.
  const auto victim = tmp_.path() / "victim.txt";
  signin_test::write_file(victim, "1234\nkeep me\n");
  std::filesystem::create_directories(dir());
  std::filesystem::create_symlink(victim, marker());
  EXPECT_EQ(signin::read_signed_out_at(dir()), 0);
  signin::advance_signed_out_at(dir());
  // Writing through the link would have replaced this text with a time. The next check shows that
  // the link itself was not replaced either.
  EXPECT_EQ(signin_test::read_file(victim), "1234\nkeep me\n");
  EXPECT_TRUE(std::filesystem::is_symlink(marker()));

  // A link to an endless device is not read either.
  std::filesystem::remove(marker());
  // This device never reports an end, so reading it whole would not finish.
  std::filesystem::create_symlink("/dev/zero", marker());
  EXPECT_EQ(signin::read_signed_out_at(dir()), 0);
}

TEST_F(MarkerTest, a_huge_marker_reads_as_zero_without_being_read_whole) {
  std::filesystem::create_directories(dir());
  {
    signin_test::write_file(marker(), "1234\n");
    const int fd = ::open(marker().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The added part is a hole that reads as zero bytes and takes hardly any disk space, while the
    // file's size is still 1 GiB.
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);  // 1 GiB, sparse
    ::close(fd);
  }
  const auto [value, peak_kib] = read_in_child(dir());
  EXPECT_EQ(value, 0);
  // The limit is 256 MiB, a quarter of the file, so loading the file whole would exceed it.
  EXPECT_LT(peak_kib, 256 * 1024) << "KiB at the peak";

  // Far more than any marker value, but not huge: still not a marker.
  signin_test::write_file(marker(), std::string(8192, ' ') + "5\n");
  // After trimming, this text would be a valid 5, so the 0 can only come from a limit on the size.
  EXPECT_EQ(signin::read_signed_out_at(dir()), 0);
}

}  // namespace
