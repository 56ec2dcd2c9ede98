// Percent-encode sets of the URL Standard and the encode/decode helpers built on them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace url::detail {

// Each set is one bit; a byte belongs to a set when its table entry has that bit.
enum EncodeSet : uint8_t {
  kC0ControlSet = 1 << 0,
  kFragmentSet = 1 << 1,
  kQuerySet = 1 << 2,
  kSpecialQuerySet = 1 << 3,
  kPathSet = 1 << 4,
  kUserinfoSet = 1 << 5,
};

constexpr std::array<uint8_t, 256> make_encode_table() {
  std::array<uint8_t, 256> table{};
  auto add = [&table](std::string_view chars, uint8_t sets) {
    for (char c : chars) table[static_cast<unsigned char>(c)] |= sets;
  };
  // Bytes of non-ASCII code points and C0 controls are in every set.
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7e) table[b] = 0xff;
  }
  add(" \"<>`", kFragmentSet);
  add(" \"#<>", kQuerySet | kSpecialQuerySet | kPathSet | kUserinfoSet);
  add("'", kSpecialQuerySet);
  add("?^`{}", kPathSet | kUserinfoSet);
  add("/:;=@[\\]|", kUserinfoSet);
  return table;
}

inline constexpr std::array<uint8_t, 256> kEncodeTable = make_encode_table();

inline bool in_encode_set(unsigned char c, EncodeSet set) { return (kEncodeTable[c] & set) != 0; }

inline void append_percent_encoded_byte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xf];
}

// Appends `in` to `out`, each byte of `set` written as %XX (upper-case hex).
void append_percent_encoded(std::string& out, std::string_view in, EncodeSet set);

// Replaces each %XX (two hex digits) by its byte; any other '%' stays as it is.
std::string percent_decode(std::string_view in);

}  // namespace url::detail
