/*
 * Encoding copies runs of bytes outside the chosen set whole and escapes the rest; decoding turns
 * any well-formed escape back into its byte, whichever set produced it.
 */
#include "url/percent_encode.h"

namespace url::detail {

void append_percent_encoded(std::string& out, std::string_view in, EncodeSet set) {
  size_t run_start = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (!in_encode_set(c, set)) continue;
    out.append(in.data() + run_start, i - run_start);
    append_percent_encoded_byte(out, c);
    run_start = i + 1;
  }
  // The tail after the last escaped byte, which is the whole input when nothing was in the set.
  out.append(in.data() + run_start, in.size() - run_start);
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && in.size() - i >= 3) {
      const int hi = hex_value(in[i + 1]);
      const int lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        // Skipping both digits keeps decoded output from being scanned again: "%2541" gives "%41",
        // not "A".
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return out;
}

}  // namespace url::detail
