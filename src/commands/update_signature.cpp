#include "commands/update_signature.h"

#include "base/os_error.h"
#include "commands/libcrypto.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace shell {
namespace {

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { crypto_library()->md_ctx_free(ctx); }
};

}  // namespace

// Only keys read by load_update_key exist, so libcrypto is loaded whenever one is freed.
void EvpPkeyFree::operator()(EVP_PKEY* key) const { crypto_library()->pkey_free(key); }

fw::Result<PublicKey> load_update_key(std::string_view key_file) {
  if (key_file.empty()) return fw::err("no update key configured");
  const std::string path(key_file);
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return fw::err("update key unavailable: " + base::os_error_text(errno));
  const CryptoLibrary* crypto = crypto_library();
  if (crypto == nullptr) return fw::err(std::string("update key unusable: cannot load ") + kCryptoSoname);
  PublicKey key(crypto->pem_read_pubkey(file.get(), nullptr, nullptr, nullptr));
  if (!key || crypto->pkey_get_id(key.get()) != EVP_PKEY_ED25519) {
    crypto->err_clear_error();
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
  if (!key) return false;  // a key exists only once libcrypto is loaded
  const CryptoLibrary* crypto = crypto_library();
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(crypto->md_ctx_new());
  static const uint8_t kEmpty = 0;
  const uint8_t* data = content.empty() ? &kEmpty : content.data();
  const bool good = ctx && crypto->digest_verify_init(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                    crypto->digest_verify(ctx.get(), signature.data(), signature.size(), data, content.size()) == 1;
  crypto->err_clear_error();  // a failed check leaves nothing behind for the next OpenSSL user of this thread
  return good;
}

}  // namespace shell
