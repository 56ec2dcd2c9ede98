// The publisher signature carried at the end of an update installer (see docs/update-signature.md):
//   [installer bytes][64-byte Ed25519 signature of the installer bytes]["VKSIG001"]
#pragma once

#include "framework/result.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace shell {

inline constexpr std::string_view kSignatureMagic = "VKSIG001";
inline constexpr size_t kSignatureBytes = 64;
inline constexpr size_t kSignatureTrailerBytes = kSignatureBytes + 8;

struct EvpPkeyFree {
  void operator()(EVP_PKEY* key) const;
};
using PublicKey = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

// The publisher's Ed25519 public key from a PEM file ("-----BEGIN PUBLIC KEY-----").
// "no update key configured" for an empty path; "update key unavailable: ..." when the file cannot be
// read; "update key unusable" when it holds no Ed25519 public key.
fw::Result<PublicKey> load_update_key(std::string_view key_file);

struct SignatureTrailer {
  std::array<uint8_t, kSignatureBytes> signature;
  uint64_t signed_size;  // the bytes before the trailer
};

// The trailer of a file of `file_size` bytes whose last kSignatureTrailerBytes bytes are `tail`;
// none when the file is too short to hold an installer and a trailer, or the magic is missing.
std::optional<SignatureTrailer> parse_signature_trailer(std::span<const uint8_t> tail, uint64_t file_size);

// True when `signature` is the key's Ed25519 signature of exactly `content`.
bool signature_matches(const PublicKey& key, std::span<const uint8_t> content,
                       const std::array<uint8_t, kSignatureBytes>& signature);

}  // namespace shell
