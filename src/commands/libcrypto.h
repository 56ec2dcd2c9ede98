// OpenSSL's libcrypto, loaded when the first update key is read instead of when the program starts:
// only an update install checks a signature, and a window process that never installs one does not
// map libcrypto at all.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace shell {

struct CryptoLibrary {
  decltype(&::PEM_read_PUBKEY) pem_read_pubkey;
  decltype(&::EVP_PKEY_get_id) pkey_get_id;
  decltype(&::EVP_PKEY_free) pkey_free;
  decltype(&::EVP_MD_CTX_new) md_ctx_new;
  decltype(&::EVP_MD_CTX_free) md_ctx_free;
  decltype(&::EVP_DigestVerifyInit) digest_verify_init;
  decltype(&::EVP_DigestVerify) digest_verify;
  decltype(&::ERR_clear_error) err_clear_error;
};

// The run-time name of the libcrypto the headers come from.
inline constexpr char kCryptoSoname[] = "libcrypto.so.3";

// libcrypto, loaded by the first call (thread-safe), then kept for the life of the process. Null when the
// library or one of its functions cannot be found.
const CryptoLibrary* crypto_library();

}  // namespace shell
