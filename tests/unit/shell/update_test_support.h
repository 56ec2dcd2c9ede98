// Helpers of the update and speech tests: scratch directories, files, recording stand-ins, test keys.
#pragma once

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

// A fresh directory, removed with everything in it at the end of the scope.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vesko-unit-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets an environment variable for the scope, restoring the old value after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline void write_executable(const fs::path& path, const std::string& script) {
  write_file(path, script);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// One recorded run of a stand-in: where its standard streams pointed, then its arguments.
struct RecordedRun {
  std::string stdin_target, stdout_target, stderr_target;
  std::vector<std::string> args;
};

// A shell script that appends one line per run to `log`: the targets of its descriptors 0, 1 and 2
// and its arguments, each field ended by the unit separator. Needs `readlink` on PATH.
inline std::string recording_script(const fs::path& log) {
  return "#!/bin/sh\n"
         "i=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2)\n"
         "{ printf '%s\\037' \"$i\" \"$o\" \"$e\"\n"
         "  for a in \"$@\"; do printf '%s\\037' \"$a\"; done; printf '\\n'; } >> '" +
         log.native() + "'\n";
}

inline std::vector<RecordedRun> read_runs(const fs::path& log) {
  std::vector<RecordedRun> runs;
  std::istringstream lines(read_file(log));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = line.find('\x1f', start)) != std::string::npos; start = end + 1)
      fields.push_back(line.substr(start, end - start));
    RecordedRun run;
    if (fields.size() >= 3) {
      run.stdin_target = fields[0], run.stdout_target = fields[1], run.stderr_target = fields[2];
      run.args.assign(fields.begin() + 3, fields.end());
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

// The runs once at least `count` are there (or whatever is there after 10 s).
inline std::vector<RecordedRun> wait_for_runs(const fs::path& log, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto runs = read_runs(log);
  while (runs.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    runs = read_runs(log);
  }
  return runs;
}

inline std::string fd_target(int fd) {
  std::error_code ec;
  auto target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  return ec ? std::string() : target.native();
}

// An Ed25519 key pair made for the test.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

inline KeyPtr make_key(int type = EVP_PKEY_ED25519) {
  EVP_PKEY* key = nullptr;
  if (type == EVP_PKEY_ED25519) {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  } else {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  }
  return KeyPtr(key);
}

inline void write_public_pem(const KeyPtr& key, const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(PEM_write_PUBKEY(f, key.get()), 1);
  std::fclose(f);
}

inline std::string sign(const KeyPtr& key, const std::string& content) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string signature(64, '\0');
  size_t length = signature.size();
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(content.data()), content.size()) != 1 ||
      length != 64)
    throw std::runtime_error("signing failed");
  return signature;
}

// The installer as published: its bytes, the signature of them and the magic.
inline std::string signed_installer(const KeyPtr& key, const std::string& content) {
  return content + sign(key, content) + "VKSIG001";
}

inline std::string base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (i + 1 == bytes.size()) {
    const uint32_t v = uint8_t(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63], out += kAlphabet[(v >> 12) & 63], out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63], out += kAlphabet[(v >> 12) & 63], out += kAlphabet[(v >> 6) & 63], out += '=';
  }
  return out;
}

}  // namespace testing_support
