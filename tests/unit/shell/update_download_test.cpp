/*
 * Drives begin_update and append_update_chunk against a real directory and checks the returned
 * result, the UpdateSlot and the files on disk after each step. A begin picks the file and records
 * its path, the announced total and a count of zero in the slot; a chunk is base64 text that is
 * decoded, appended to that file and added to the count. The slot is what carries one call to the
 * next, so a chunk needs a begin before it. The tests at the end use no slot: they check how the
 * directory follows from TMPDIR and how a path is made printable.
 */
#include "commands/update_dir.h"
#include "commands/update_steps.h"

#include "update_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;

// Every test gets its own TMPDIR, so the update download directory is new.
class UpdateDownloadTest : public testing::Test {
 protected:
  // The order of these members matters: tmpdir reads scratch.path() while it is built, and on the
  // way out TMPDIR is restored before the directory is removed.
  ScratchDir scratch;
  ScopedEnv tmpdir{"TMPDIR", scratch.path().native()};
  UpdateSlot slot;

  // Spelled out instead of asking update_download_dir(), so the expected path does not depend on
  // the code under test.
  fs::path dir() const { return scratch.path() / "vesko-update"; }
};

TEST_F(UpdateDownloadTest, BeginCreatesAPrivateDirectoryAndAnEmptyFile) {
  // Only the last component counts and its space is dropped, so the "../.." cannot lead the file
  // out of dir().
  auto path = begin_update(slot, "../../tmp/App Setup 1.2.exe", 1234);
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, dir() / "AppSetup1.2.exe");
  struct stat info {};
  ASSERT_EQ(::lstat(dir().c_str(), &info), 0);
  // The mask keeps the permission bits together with setuid, setgid and sticky, and drops the file
  // type, so the mode must be exactly 0700.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(fs::file_size(*path), 0u);
  ASSERT_TRUE(slot.download.has_value());
  EXPECT_EQ(slot.download->path, *path);
  EXPECT_EQ(slot.download->total, 1234u);
  EXPECT_EQ(slot.download->written, 0u);
}

TEST_F(UpdateDownloadTest, BeginCreatesMissingParents) {
  // Overrides the fixture's TMPDIR for this test only. Neither "a" nor "b" exists, so begin has to
  // make three levels.
  ScopedEnv nested("TMPDIR", (scratch.path() / "a" / "b").native());
  auto path = begin_update(slot, "x.deb", std::nullopt);
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, scratch.path() / "a" / "b" / "vesko-update" / "x.deb");
}

TEST_F(UpdateDownloadTest, RefusedNamesTouchNothing) {
  const std::pair<std::string, std::string> cases[] = {
      {"setup.zip", "unsupported installer kind"},
      {"....", "bad installer name"},
      {"/", "bad installer name"},
  };
  for (const auto& [filename, error] : cases) {
    auto path = begin_update(slot, filename, std::nullopt);
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.error(), error);
  }
  // The name is judged before anything is made. The cases share one slot, so a single look after
  // the loop covers them all.
  EXPECT_FALSE(fs::exists(dir()));
  EXPECT_FALSE(slot.download.has_value());
}

TEST_F(UpdateDownloadTest, ChunksAppendAndReportProgress) {
  ASSERT_TRUE(begin_update(slot, "app.AppImage", 10).ok());
  // The space, the padding and the newline are all accepted: the text decodes to "Hello", 5 of 10
  // bytes, hence 50 percent.
  auto first = append_update_chunk(slot, "SGVs bG8=\n");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->written, 5u);
  EXPECT_EQ(first->total, 10u);
  EXPECT_EQ(first->percent, 50);
  // Padding may also be missing: these 7 characters give the same 5 bytes.
  auto second = append_update_chunk(slot, "SGVsbG8");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->written, 10u);
  EXPECT_EQ(second->percent, 100);
  auto empty = append_update_chunk(slot, "");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->written, 10u);
  // The total does not limit the chunks. With 11 of 10 bytes the write still succeeds and the
  // percent stays at 100; it is install_update that refuses the wrong size.
  auto beyond = append_update_chunk(slot, "QQ==");
  ASSERT_TRUE(beyond.ok());
  EXPECT_EQ(beyond->written, 11u);
  EXPECT_EQ(beyond->percent, 100);
  EXPECT_EQ(read_file(dir() / "app.AppImage"), "HelloHelloA");
}

TEST_F(UpdateDownloadTest, WithoutTotalThePercentIsMinusOne) {
  ASSERT_TRUE(begin_update(slot, "app.AppImage", std::nullopt).ok());
  // Unpadded chunks of 2, 4 and 6 characters give 1, 3 and 4 bytes. A missing total is reported as
  // 0, and the percent is then -1 however much has arrived.
  for (const char* chunk : {"QQ", "QUJD", "QUJDRA"}) {
    auto progress = append_update_chunk(slot, chunk);
    ASSERT_TRUE(progress.ok());
    EXPECT_EQ(progress->total, 0u);
    EXPECT_EQ(progress->percent, -1);
  }
}

TEST_F(UpdateDownloadTest, BadChunkChangesNothing) {
  ASSERT_TRUE(begin_update(slot, "app.AppImage", std::nullopt).ok());
  ASSERT_TRUE(append_update_chunk(slot, "QQ").ok());
  // "-" is not in the standard base64 alphabet. The chunk is decoded as a whole before any write,
  // so its good start "SGVs" does not reach the file either.
  auto bad = append_update_chunk(slot, "SGVs-bG8");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "bad base64");
  EXPECT_EQ(slot.download->written, 1u);
  EXPECT_EQ(read_file(dir() / "app.AppImage"), "A");
}

TEST_F(UpdateDownloadTest, BeginTwiceTruncatesAndRestarts) {
  ASSERT_TRUE(begin_update(slot, "app.AppImage", 5).ok());
  ASSERT_TRUE(append_update_chunk(slot, "SGVsbG8").ok());
  // The same name gives the same path, so the five bytes written before must go. The old total of
  // 5 is forgotten too, as no total is stored as 0.
  auto again = begin_update(slot, "app.AppImage", std::nullopt);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(fs::file_size(*again), 0u);
  EXPECT_EQ(slot.download->written, 0u);
  EXPECT_EQ(slot.download->total, 0u);
}

// The directory holds the download in progress and nothing else: an earlier download and the copies of
// installers started before go at the next begin.
TEST_F(UpdateDownloadTest, ANewBeginReplacesTheDownloadAndClearsTheDirectory) {
  ASSERT_TRUE(begin_update(slot, "old.deb", std::nullopt).ok());
  ASSERT_TRUE(append_update_chunk(slot, "QQ").ok());
  // These look like the directories install_update makes for its copies. They are not empty, so
  // begin has to remove them with their contents.
  for (const char* copy : {"run-a1b2c3", "run-d4e5f6"}) {
    fs::create_directory(dir() / copy);
    testing_support::write_file(dir() / copy / "Setup.exe", "started before");
  }
  ASSERT_TRUE(begin_update(slot, "new.deb", std::nullopt).ok());
  ASSERT_TRUE(append_update_chunk(slot, "QUJD").ok());
  EXPECT_EQ(read_file(dir() / "new.deb"), "ABC");
  std::vector<std::string> left;
  // The iterator gives entries in no fixed order, which does not matter while exactly one is
  // expected.
  for (const auto& entry : fs::directory_iterator(dir())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"new.deb"});
}

TEST_F(UpdateDownloadTest, ChunkBeforeBegin) {
  auto valid = append_update_chunk(slot, "SGVsbG8");
  ASSERT_FALSE(valid.ok());
  EXPECT_EQ(valid.error(), "no download in progress");
  // The text is decoded before the slot is looked at, so bad base64 is reported even when there is
  // no download.
  auto invalid = append_update_chunk(slot, "SGVs-bG8");
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error(), "bad base64");
}

TEST_F(UpdateDownloadTest, FileDeletedAfterBeginIsNotCreatedAgain) {
  auto path = begin_update(slot, "app.AppImage", std::nullopt);
  ASSERT_TRUE(path.ok());
  fs::remove(*path);
  // A chunk opens the file without creating it; otherwise the bytes would land in a new file that
  // lacks all earlier chunks.
  auto chunk = append_update_chunk(slot, "SGVsbG8");
  ASSERT_FALSE(chunk.ok());
  EXPECT_EQ(chunk.error(), "No such file or directory");
  EXPECT_FALSE(fs::exists(*path));
  EXPECT_EQ(slot.download->written, 0u);
}

TEST_F(UpdateDownloadTest, FailedWriteIsNotCounted) {
  auto path = begin_update(slot, "app.AppImage", std::nullopt);
  ASSERT_TRUE(path.ok());
  fs::remove(*path);
  // /dev/full can be opened, but a write to it fails for lack of space. This reaches the write
  // error itself, and the count must grow only after a write that succeeded.
  fs::create_symlink("/dev/full", *path);
  auto chunk = append_update_chunk(slot, "SGVsbG8");
  ASSERT_FALSE(chunk.ok());
  EXPECT_EQ(chunk.error(), "No space left on device");
  EXPECT_EQ(slot.download->written, 0u);
}

TEST_F(UpdateDownloadTest, PoisonedSlotRefusesEveryCommand) {
  ASSERT_TRUE(begin_update(slot, "app.AppImage", std::nullopt).ok());
  // Set by hand, since the tests need only the flag. It is checked first: the name and the chunk
  // below are valid, and still the calls fail.
  slot.poisoned = true;
  auto begin = begin_update(slot, "other.deb", std::nullopt);
  ASSERT_FALSE(begin.ok());
  EXPECT_EQ(begin.error(), "state poisoned");
  auto chunk = append_update_chunk(slot, "QQ");
  ASSERT_FALSE(chunk.ok());
  EXPECT_EQ(chunk.error(), "state poisoned");
  // This call would also fail on its empty download and its absent key, so the error shows that
  // the flag comes before both.
  auto install = install_update(slot, "/nonexistent.pem");
  ASSERT_FALSE(install.ok());
  EXPECT_EQ(install.error(), "state poisoned");
  EXPECT_EQ(slot.download->path, dir() / "app.AppImage");
}

TEST_F(UpdateDownloadTest, RefusesADirectoryOthersCanWrite) {
  // The mode given at creation is cut by the umask, so it is set by chmod afterwards.
  fs::create_directory(dir());
  ::chmod(dir().c_str(), 0777);
  auto path = begin_update(slot, "app.AppImage", std::nullopt);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "unsafe update directory: " + dir().native() + " is writable by others");
  EXPECT_TRUE(fs::is_empty(dir()));
  ::chmod(dir().c_str(), 0770);
  // Write permission for the group alone is enough for a refusal.
  path = begin_update(slot, "app.AppImage", std::nullopt);
  ASSERT_FALSE(path.ok());
  EXPECT_FALSE(slot.download.has_value());
}

TEST_F(UpdateDownloadTest, AcceptsAnExistingDirectoryOfOurOwn) {
  fs::create_directory(dir());
  ::chmod(dir().c_str(), 0755);
  // Others may read and enter the directory; only their writing to it is refused.
  EXPECT_TRUE(begin_update(slot, "app.AppImage", std::nullopt).ok());
}

TEST_F(UpdateDownloadTest, RefusesASymbolicLink) {
  const auto elsewhere = scratch.path() / "elsewhere";
  fs::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);
  // The target has an owner and a mode that would be accepted, so the refusal can only come from
  // the link itself.
  fs::create_directory_symlink(elsewhere, dir());
  auto path = begin_update(slot, "app.AppImage", std::nullopt);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "unsafe update directory: " + dir().native() + " is a symbolic link");
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(UpdateDownloadTest, RefusesADirectoryOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  fs::create_directory(dir());
  ::chmod(dir().c_str(), 0700);
  // The mode is already 0700, which leaves the owner as the only reason to refuse.
  ASSERT_EQ(::chown(dir().c_str(), 65534, 65534), 0);
  auto path = begin_update(slot, "app.AppImage", std::nullopt);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "unsafe update directory: " + dir().native() + " belongs to another user");
  EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(UpdateDownloadTest, AFileInThePlaceOfTheDirectory) {
  testing_support::write_file(dir(), "not a directory");
  auto path = begin_update(slot, "app.AppImage", std::nullopt);
  ASSERT_FALSE(path.ok());
  // This is the system's own error text, without the "unsafe update directory" prefix of the
  // refusals above.
  EXPECT_EQ(path.error(), "Not a directory");
}

TEST(UpdateDownloadDir, FromTmpdirOrTmp) {
  {
    ScopedEnv tmp("TMPDIR", "/some/where");
    EXPECT_EQ(update_download_dir(), fs::path("/some/where/vesko-update"));
  }
  {
    // An empty TMPDIR counts as unset; taken literally it would give a path without the /tmp.
    ScopedEnv tmp("TMPDIR", "");
    EXPECT_EQ(update_download_dir(), fs::path("/tmp/vesko-update"));
  }
  // The value "x" is not used: the object is here to restore the old TMPDIR after the unsetenv.
  ScopedEnv tmp("TMPDIR", "x");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(update_download_dir(), fs::path("/tmp/vesko-update"));
}

TEST(DisplayPath, ReplacesBytesThatAreNotUtf8) {
  // The literals are split because a hex escape would otherwise take in the "a" that follows it.
  EXPECT_EQ(display_path("/tmp/\xd9\x81" "a"), "/tmp/\xd9\x81" "a");
  // The stray 0xff and the cut-off 0xc3 each become U+FFFD, which is EF BF BD in UTF-8, and the
  // "a" between them stays.
  EXPECT_EQ(display_path("/tmp/\xff" "a\xc3"), "/tmp/\xef\xbf\xbd" "a\xef\xbf\xbd");
  // Each of the three bytes is replaced separately, so one encoded surrogate gives three
  // replacement characters.
  EXPECT_EQ(display_path("/\xed\xa0\x80"), "/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // a surrogate
}

}  // namespace
}  // namespace shell
