// Differential fuzzing of the chunk decoder against a plain symbol-at-a-time decoder of the same rules,
// plus a round trip through a standard encoder.
#include "commands/base64.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Collects six bits per symbol and emits a byte whenever eight are ready. For "TWE=" the values
// 19, 22 and 4 give 18 bits: the bytes 0x4D and 0x61 come out, and the two bits left over are
// dropped without complaint.
std::optional<std::vector<uint8_t>> reference_decode(std::string_view text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    int v;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      v = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      v = c - '0' + 52;
    } else if (c == '+') {
      v = 62;
    } else if (c == '/') {
      v = 63;
    } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      continue;
    } else if (c == '=') {
      // The first '=' ends the text and nothing after it is looked at, so "TQ==!" decodes like
      // "TQ".
      break;
    } else {
      return std::nullopt;
    }
    // Old bits are never masked off; they fall out of the top of the unsigned word. Only the
    // lowest count bits matter, and count is at most 12 here.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// Absent bytes of the last group count as zero and show as '='. The single byte 0x4D gives "TQ==".
std::string encode(const uint8_t* data, size_t size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < size; i += 3) {
    uint32_t v = static_cast<uint32_t>(data[i]) << 16;
    if (i + 1 < size) v |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (i + 2 < size) v |= data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < size ? kAlphabet[v & 63] : '=';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> out;
  const bool good = shell::decode_lenient_base64(text, out);
  const auto expected = reference_decode(text);
  if (good != expected.has_value()) std::abort();
  if (good && out != *expected) std::abort();
  // Holds for refused input too, so output written before a bad symbol is bounded as well. Five
  // symbols, for example, may give at most 5 / 4 * 3 + 3 = 6 bytes.
  if (out.size() > size / 4 * 3 + 3) std::abort();

  // Encoding the raw input gives well-formed text for every input, so the accepting path is
  // exercised even when the input itself was refused.
  const std::string encoded = encode(data, size);
  auto round_trip = shell::decode_lenient_base64(encoded);
  if (!round_trip || round_trip->size() != size ||
      (size > 0 && !std::equal(round_trip->begin(), round_trip->end(), data)))
    std::abort();
  return 0;
}
