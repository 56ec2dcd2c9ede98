#include "signin_dir.h"
#include "signin_test_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>
#include <vector>

namespace {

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
  EXPECT_EQ(text, std::to_string(value) + "\n");

  struct stat st {};
  ASSERT_EQ(::stat(marker().c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(MarkerTest, advancing_a_marker_ahead_of_the_clock_adds_one) {
  const int64_t ahead = signin::now_millis() + 3'600'000;
  signin_test::write_file(marker(), "  " + std::to_string(ahead) + "\n\n\n");
  signin::advance_signed_out_at(dir());
  EXPECT_EQ(signin_test::read_file(marker()), std::to_string(ahead + 1) + "\n");
  signin::advance_signed_out_at(dir());
  EXPECT_EQ(signin::read_signed_out_at(dir()), ahead + 2);
}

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
  signin_test::write_file(marker(), "-42\n");
  const int64_t before = signin::now_millis();
  signin::advance_signed_out_at(dir());
  EXPECT_GE(signin::read_signed_out_at(dir()), before);
}

TEST_F(MarkerTest, the_largest_value_stays_the_largest) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  signin_test::write_file(marker(), std::to_string(max));
  signin::advance_signed_out_at(dir());
  EXPECT_EQ(signin::read_signed_out_at(dir()), max);
}

TEST_F(MarkerTest, unwritable_marker_is_ignored) {
  std::filesystem::create_directories(marker() / "x");
  signin::advance_signed_out_at(dir());  // no crash, nothing reported
  signin_test::write_file(tmp_.path() / "file", "");
  signin::advance_signed_out_at(tmp_.path() / "file" / "signin");
  SUCCEED();
}

}  // namespace
