// The strict reader of a stored record: one JSON object with each of the four members exactly once (other
// members skipped), or an array of exactly four values in field order, and nothing after it but white space.
#include "record.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <variant>

namespace signin {
namespace {

using json = nlohmann::json;

enum class Field { V, UserId, RefreshToken, UpdatedAt, Other };

// A scalar as the reader sees it: an integer of either sign, a text, or anything else (which fits no field).
using Scalar = std::variant<std::monostate, int64_t, uint64_t, std::string>;

class RecordSax final : public nlohmann::json_sax<json> {
 public:
  bool complete() const { return done_; }
  const SharedRecord& record() const { return record_; }

  bool null() override { return scalar(std::monostate{}); }
  bool boolean(bool) override { return scalar(std::monostate{}); }
  bool number_integer(number_integer_t value) override { return scalar(static_cast<int64_t>(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(static_cast<uint64_t>(value)); }
  bool number_float(number_float_t, const string_t&) override { return scalar(std::monostate{}); }
  bool string(string_t& value) override { return scalar(std::move(value)); }
  bool binary(binary_t&) override { return scalar(std::monostate{}); }

  bool start_object(std::size_t) override { return open(Form::Object); }
  bool start_array(std::size_t) override { return open(Form::Array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (depth_ != 1) return true;  // a key inside a skipped member
    pending_ = field_named(name);
    if (pending_ == Field::Other) return true;
    auto& seen = seen_[static_cast<std::size_t>(pending_)];
    if (seen) return false;  // the same member twice
    seen = true;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Form { None, Object, Array };

  static Field field_named(const std::string& name) {
    if (name == "v") return Field::V;
    if (name == "user_id") return Field::UserId;
    if (name == "refresh_token") return Field::RefreshToken;
    if (name == "updated_at") return Field::UpdatedAt;
    return Field::Other;
  }

  // The field the next value at the top level goes into.
  std::optional<Field> next_field() {
    if (form_ == Form::Object) return pending_;
    if (next_index_ >= 4) return std::nullopt;  // a fifth element
    return static_cast<Field>(next_index_++);
  }

  bool open(Form form) {
    if (depth_ == 0) {
      form_ = form;
      depth_ = 1;
      return true;
    }
    if (depth_ == 1) {
      // A container is a value no field takes; only a skipped member may hold one.
      const auto field = next_field();
      if (field != Field::Other) return false;
    }
    ++depth_;
    return true;
  }

  bool close() {
    if (--depth_ > 0) return true;
    if (form_ == Form::Object) {
      for (const bool seen : seen_)
        if (!seen) return false;
    } else if (next_index_ != 4) {
      return false;
    }
    done_ = true;
    return true;
  }

  bool scalar(Scalar value) {
    if (depth_ == 0) return false;  // a bare value is no record
    if (depth_ > 1) return true;    // inside a skipped member
    const auto field = next_field();
    if (!field) return false;
    switch (*field) {
      case Field::V: {
        const auto n = as_integer(value);
        if (!n || *n < 0 || *n > 255) return false;
        record_.v = static_cast<uint8_t>(*n);
        return true;
      }
      case Field::UpdatedAt: {
        const auto n = as_integer(value);
        if (!n) return false;
        record_.updated_at = *n;
        return true;
      }
      case Field::UserId:
      case Field::RefreshToken: {
        auto* text = std::get_if<std::string>(&value);
        if (text == nullptr) return false;
        (*field == Field::UserId ? record_.user_id : record_.refresh_token) = std::move(*text);
        return true;
      }
      case Field::Other:
        return true;
    }
    return false;
  }

  // A JSON integer within the signed 64-bit range.
  static std::optional<int64_t> as_integer(const Scalar& value) {
    if (const auto* n = std::get_if<int64_t>(&value)) return *n;
    if (const auto* u = std::get_if<uint64_t>(&value)) {
      if (*u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(*u);
    }
    return std::nullopt;
  }

  SharedRecord record_;
  Form form_ = Form::None;
  int depth_ = 0;
  Field pending_ = Field::Other;
  std::array<bool, 4> seen_{};
  int next_index_ = 0;
  bool done_ = false;
};

}  // namespace

std::optional<SharedRecord> parse_shared_record_fields(std::string_view text) {
  // JSON allows only blank, tab, line feed and carriage return around the value; the library would also
  // skip a byte order mark, and it takes a NUL byte (never valid in JSON text) for the end of the input.
  if (text.substr(0, 3) == "\xEF\xBB\xBF" || text.find('\0') != std::string_view::npos) return std::nullopt;
  RecordSax sax;
  bool parsed = false;
  try {
    parsed = json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, /*strict=*/true);
  } catch (const std::exception&) {
    parsed = false;
  }
  if (!parsed || !sax.complete()) return std::nullopt;
  return sax.record();
}

std::optional<SharedRecord> parse_shared_record(std::string_view text) {
  auto record = parse_shared_record_fields(text);
  if (!record || !is_valid_shared_record(*record)) return std::nullopt;
  return record;
}

}  // namespace signin
