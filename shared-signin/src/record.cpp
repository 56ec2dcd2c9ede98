/*
 * Builds, checks and serialises the shared sign-in record. new_shared_record stamps the current
 * time and returns only what is_valid_shared_record accepts. shared_record_json checks nothing
 * itself: it writes any record it is given as compact JSON with its keys in a fixed order.
 */
#include "record.h"

#include "signin_dir.h"

#include <algorithm>

namespace signin {
namespace {

// Explicit ASCII ranges keep the answer independent of the locale; the limit of 64 counts bytes.
bool is_user_id_text(std::string_view s) {
  return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

// Empty text passes, since all_of holds for an empty range; a caller that needs a token must check
// the length too, as is_valid_shared_record does.
bool is_token_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == '/' || c == '=' || c == '_' || c == '~';
  });
}

// The time in updated_at is not judged, so it can't make a record invalid.
bool is_valid_shared_record(const SharedRecord& record) {
  return record.v == 1 && is_user_id_text(record.user_id) && record.refresh_token.size() >= 16 &&
         record.refresh_token.size() <= 4096 && is_token_text(record.refresh_token);
}

std::optional<SharedRecord> new_shared_record(std::string_view user_id, std::string_view refresh_token) {
  SharedRecord record{1, std::string(user_id), std::string(refresh_token), now_millis()};
  if (!is_valid_shared_record(record)) return std::nullopt;
  return record;
}

std::string shared_record_json(const SharedRecord& record) {
  std::string out;
  out.reserve(128);
  out += "{\"v\":";
  out += std::to_string(record.v);
  out += ",\"user_id\":";
  append_json_string(out, record.user_id);
  out += ",\"refresh_token\":";
  append_json_string(out, record.refresh_token);
  out += ",\"updated_at\":";
  out += std::to_string(record.updated_at);
  out += '}';
  return out;
}

VaultIdentity vault_identity() { return VaultIdentity{"ir.vesko.desktop.signin", "shared"}; }

}  // namespace signin
