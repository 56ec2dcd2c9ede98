#include "commands/libcrypto.h"

#include <dlfcn.h>

#include <mutex>

namespace shell {
namespace {

template <class Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const CryptoLibrary* load() {
  static CryptoLibrary crypto;
  void* library = dlopen(kCryptoSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  const bool complete = find(library, "PEM_read_PUBKEY", crypto.pem_read_pubkey) &&
                        find(library, "EVP_PKEY_get_id", crypto.pkey_get_id) &&
                        find(library, "EVP_PKEY_free", crypto.pkey_free) &&
                        find(library, "EVP_MD_CTX_new", crypto.md_ctx_new) &&
                        find(library, "EVP_MD_CTX_free", crypto.md_ctx_free) &&
                        find(library, "EVP_DigestVerifyInit", crypto.digest_verify_init) &&
                        find(library, "EVP_DigestVerify", crypto.digest_verify) &&
                        find(library, "ERR_clear_error", crypto.err_clear_error);
  if (!complete) {
    dlclose(library);
    return nullptr;
  }
  return &crypto;  // stays loaded: keys read with it may live until the process ends
}

}  // namespace

const CryptoLibrary* crypto_library() {
  static std::once_flag once;
  static const CryptoLibrary* loaded = nullptr;
  std::call_once(once, [] { loaded = load(); });
  return loaded;
}

}  // namespace shell
