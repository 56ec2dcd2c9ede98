#include "commands/update_signature.h"

#include "base/os_error.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace shell {
namespace {

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

void EvpPkeyFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

fw::Result<PublicKey> load_update_key(std::string_view key_file) {
  if (key_file.empty()) return fw::err("no update key configured");
  const std::string path(key_file);
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return fw::err("update key unavailable: " + base::os_error_text(errno));
  PublicKey key(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    ERR_clear_error();
    return fw::err("update key unusable");
  }
  return key;
}

std::optional<SignatureTrailer> parse_signature_trailer(std::span<const uint8_t> tail, uint64_t file_size) {
  if (tail.size() != kSignatureTrailerBytes || file_size <= kSignatureTrailerBytes) return std::nullopt;
  if (std::memcmp(tail.data() + kSignatureBytes, kSignatureMagic.data(), kSignatureMagic.size()) != 0)
    return std::nullopt;
  SignatureTrailer trailer{};
  std::memcpy(trailer.signature.data(), tail.data(), kSignatureBytes);
  trailer.signed_size = file_size - kSignatureTrailerBytes;
  return trailer;
}

bool signature_matches(const PublicKey& key, std::span<const uint8_t> content,
                       const std::array<uint8_t, kSignatureBytes>& signature) {
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  static const uint8_t kEmpty = 0;
  const uint8_t* data = content.empty() ? &kEmpty : content.data();
  const bool good = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data, content.size()) == 1;
  ERR_clear_error();  // a failed check leaves nothing behind for the next OpenSSL user of this thread
  return good;
}

}  // namespace shell
