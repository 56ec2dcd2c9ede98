#include "commands/base64.h"

#include <array>

namespace shell {
namespace {

constexpr uint8_t kSkip = 0xFE;
constexpr uint8_t kBad = 0xFF;

constexpr std::array<uint8_t, 256> make_table() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kBad;
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<uint8_t>(i);
    t['a' + i] = static_cast<uint8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<uint8_t>(52 + i);
  t['+'] = 62;
  t['/'] = 63;
  t['\t'] = kSkip;
  t['\n'] = kSkip;
  t['\r'] = kSkip;
  t[' '] = kSkip;
  return t;
}

constexpr std::array<uint8_t, 256> kTable = make_table();

}  // namespace

bool decode_lenient_base64(std::string_view text, std::vector<uint8_t>& out) {
  out.clear();
  out.resize(text.size() / 4 * 3 + (text.size() % 4) * 3 / 4 + 3);
  uint8_t* dst = out.data();
  const auto* src = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = src + text.size();
  uint32_t bits = 0;  // only the low `count` bits are meaningful
  int count = 0;
  bool good = true;
  while (src < end) {
    // Whole quartets of alphabet symbols on a byte boundary: three bytes at once.
    if (count == 0) {
      while (end - src >= 4) {
        const uint32_t a = kTable[src[0]], b = kTable[src[1]], c = kTable[src[2]], d = kTable[src[3]];
        if ((a | b | c | d) >= 64) break;
        const uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        dst[0] = static_cast<uint8_t>(v >> 16);
        dst[1] = static_cast<uint8_t>(v >> 8);
        dst[2] = static_cast<uint8_t>(v);
        dst += 3;
        src += 4;
      }
      if (src == end) break;
    }
    const unsigned char ch = *src++;
    if (ch == '=') break;
    const uint8_t v = kTable[ch];
    if (v == kSkip) continue;
    if (v == kBad) {
      good = false;
      break;
    }
    bits = (bits << 6) | v;
    count += 6;
    if (count >= 8) {
      count -= 8;
      *dst++ = static_cast<uint8_t>(bits >> count);
      bits &= (1u << count) - 1;
    }
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  return good;
}

std::optional<std::vector<uint8_t>> decode_lenient_base64(std::string_view text) {
  std::vector<uint8_t> out;
  if (!decode_lenient_base64(text, out)) return std::nullopt;
  return out;
}

}  // namespace shell
