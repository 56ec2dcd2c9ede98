/*
 * Checks verified_installer_copy, which takes a download, the size it should have and a key file,
 * and gives the path of a copy holding only the signed bytes, and parse_signature_trailer, which
 * splits off the end of such a file. A published file is the content, a 64-byte signature and the
 * 8-byte magic "VKSIG001". The tests build such files with keys made on the spot, spoil one part
 * at a time and compare the exact error. After a refusal they search the download directory for
 * copies left behind.
 */
#include "commands/update_install.h"
#include "commands/update_signature.h"

#include "update_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace shell {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class SignatureTest : public testing::Test {
 protected:
  // The directory is narrowed to its owner because the copy is made inside it, and a directory
  // that others can write is refused.
  void SetUp() override {
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms::owner_all);
    write_public_pem(publisher, key_file);
  }

  // A download file holding `bytes`; gives its path.
  fs::path download(const std::string& bytes, const std::string& name = "app.AppImage") {
    const auto path = dir / name;
    write_file(path, bytes);
    return path;
  }

  // The size is read just before the call, so it matches the file. An empty key stands for the
  // publisher's, so a test of a truly empty key path has to call verified_installer_copy itself.
  fw::Result<fs::path> check(const fs::path& path, const std::string& key = "") {
    return verified_installer_copy(path, fs::file_size(path), key.empty() ? key_file.native() : key);
  }

  // The download directory holds only the download itself: no copy was left behind.
  void expect_nothing_left() {
    // Counting to exactly one works because the cases reuse one file name; a second download under
    // another name would break it.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_FALSE(entry.path().filename().native().starts_with("run-")) << entry.path();
      ++entries;
    }
    EXPECT_EQ(entries, 1u);
  }

  ScratchDir scratch;
  fs::path dir = scratch.path() / "vesko-update";
  fs::path key_file = scratch.path() / "publisher.pem";
  KeyPtr publisher = make_key();
  const std::string content = "#!/bin/sh\necho installer\n";
};

TEST_F(SignatureTest, AGoodSignatureGivesAPrivateCopyOfTheSignedBytes) {
  const auto path = download(signed_installer(publisher, content));
  auto copy = check(path);
  ASSERT_TRUE(copy.ok()) << copy.error();
  // The copy lies two levels down, as in vesko-update/run-.../app.AppImage, so it keeps the name
  // and with it the ending that decides how it is started.
  EXPECT_EQ(copy->parent_path().parent_path(), dir);
  EXPECT_TRUE(copy->parent_path().filename().native().starts_with("run-"));
  EXPECT_EQ(copy->filename(), "app.AppImage");
  EXPECT_EQ(read_file(*copy), content);  // without the trailer
  struct stat info {};
  ASSERT_EQ(::lstat(copy->parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat(copy->c_str(), &info), 0);
  // The copy is not executable yet; making it so is left to the install.
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // Changing the download afterwards does not reach what was checked.
  write_file(path, "#!/bin/sh\necho evil\n");
  // write_file truncates the download in place, so a hard link or a symbolic link instead of a
  // real copy would show the new bytes here.
  EXPECT_EQ(read_file(*copy), content);
}

TEST_F(SignatureTest, RejectedFilesLeaveNothingBehind) {
  const std::string good = signed_installer(publisher, content);
  std::string tampered = good;
  tampered[3] ^= 0x01;
  std::string bad_signature = good;
  // The content is 25 bytes long, so this is byte 35 of the file and lies inside the signature.
  bad_signature[content.size() + 10] ^= 0x40;
  std::string zero_signature = content + std::string(64, '\0') + "VKSIG001";
  std::string bad_magic = good;
  bad_magic.back() = '2';
  // Two errors are told apart. Without the magic at the very end, or with no content before the
  // trailer, a file is "not signed"; with the right form but a signature that does not fit, it is
  // "invalid". That is why 72 bytes of trailer alone count as not signed.
  const struct {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"tampered content", tampered, "installer signature invalid"},
      {"tampered signature", bad_signature, "installer signature invalid"},
      {"all-zero signature", zero_signature, "installer signature invalid"},
      {"signed by another key", signed_installer(make_key(), content), "installer signature invalid"},
      {"trailer cut off", good.substr(0, good.size() - 1), "installer not signed"},
      {"no trailer", content, "installer not signed"},
      {"other magic", bad_magic, "installer not signed"},
      {"trailer only", std::string(64, 'x') + "VKSIG001", "installer not signed"},
      {"shorter than a trailer", "VKSIG001", "installer not signed"},
      {"extra byte after the trailer", good + "\n", "installer not signed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same file, which keeps the directory at one entry.
    const auto path = download(c.bytes);
    auto copy = check(path);
    ASSERT_FALSE(copy.ok());
    EXPECT_EQ(copy.error(), c.error);
    expect_nothing_left();
  }
}

TEST_F(SignatureTest, KeyProblemsAreRejected) {
  const auto path = download(signed_installer(publisher, content));
  // The PEM frame is right but its body is not a key, so the file opens and then fails to parse.
  write_file(scratch.path() / "garbage.pem", "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
  // A well-formed public key of another type, refused as a key before any signature is compared.
  KeyPtr ec = make_key(EVP_PKEY_EC);
  write_public_pem(ec, scratch.path() / "ec.pem");
  KeyPtr other = make_key();
  write_public_pem(other, scratch.path() / "other.pem");
  // "Unavailable" means the key file could not be opened, "unusable" that it gave no key of the
  // right type. A directory opens but cannot be read, so it falls under the second. The last key
  // is fine in itself and fails only on the signature.
  const std::pair<std::string, std::string> cases[] = {
      {(scratch.path() / "missing.pem").native(), "update key unavailable: No such file or directory"},
      {(scratch.path() / "garbage.pem").native(), "update key unusable"},
      {(scratch.path() / "ec.pem").native(), "update key unusable"},
      {scratch.path().native(), "update key unusable"},  // a directory
      {(scratch.path() / "other.pem").native(), "installer signature invalid"},
  };
  for (const auto& [key, error] : cases) {
    SCOPED_TRACE(key);
    auto copy = check(path, key);
    ASSERT_FALSE(copy.ok());
    EXPECT_EQ(copy.error(), error);
    expect_nothing_left();
  }
  auto unconfigured = verified_installer_copy(path, fs::file_size(path), "");
  ASSERT_FALSE(unconfigured.ok());
  EXPECT_EQ(unconfigured.error(), "no update key configured");
}

TEST_F(SignatureTest, AFileThatChangedSinceTheSizeCheckIsRejected) {
  const auto path = download(signed_installer(publisher, content));
  // One byte less stands for a file that grew after its size was checked. The signature is good,
  // so the size alone causes the refusal.
  auto copy = verified_installer_copy(path, fs::file_size(path) - 1, key_file.native());
  ASSERT_FALSE(copy.ok());
  EXPECT_EQ(copy.error(), "installer changed during the check");
  expect_nothing_left();
}

TEST_F(SignatureTest, ARefusedDirectoryGetsNoCopy) {
  const auto path = download(signed_installer(publisher, content));
  ::chmod(dir.c_str(), 0777);
  // The signature is good here as well: the directory is checked again when the copy is made, not
  // only when a download begins.
  auto copy = check(path);
  ASSERT_FALSE(copy.ok());
  EXPECT_EQ(copy.error(), "unsafe update directory: " + dir.native() + " is writable by others");
  expect_nothing_left();
}

TEST_F(SignatureTest, ALargeInstallerChecksOut) {
  // The odd 17 bytes keep the size from being a whole number of blocks, so a copy made in pieces
  // has to handle a short last one.
  std::string big(9 * 1024 * 1024 + 17, '\0');
  // The product alone would repeat every 256 bytes; the shifted term changes the pattern every
  // 512, so neighbouring blocks differ and a slip between them shows.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + (i >> 9));
  const auto path = download(signed_installer(publisher, big), "big.deb");
  auto copy = check(path);
  ASSERT_TRUE(copy.ok()) << copy.error();
  EXPECT_EQ(fs::file_size(*copy), big.size());
  // Compared with == inside EXPECT_TRUE, so that a failure does not print two strings of 9 MB.
  EXPECT_TRUE(read_file(*copy) == big);
}

TEST(SignatureTrailer, ParsesOnlyTheExactForm) {
  // The trailer is 72 bytes, so a file of 100 bytes has 28 signed ones. The filler 0xAB makes the
  // signature bytes easy to tell from the magic.
  std::vector<uint8_t> tail(kSignatureTrailerBytes, 0xAB);
  std::copy(kSignatureMagic.begin(), kSignatureMagic.end(), tail.end() - 8);
  auto trailer = parse_signature_trailer(tail, 100);
  ASSERT_TRUE(trailer.has_value());
  EXPECT_EQ(trailer->signed_size, 28u);
  EXPECT_EQ(trailer->signature[0], 0xAB);
  // A file no longer than its trailer has nothing that could be signed, so there is no result.
  EXPECT_FALSE(parse_signature_trailer(tail, kSignatureTrailerBytes).has_value());
  // One byte short, though the magic is still at the end: the length must match exactly.
  EXPECT_FALSE(parse_signature_trailer(std::span(tail).subspan(1), 100).has_value());
}

}  // namespace
}  // namespace shell
