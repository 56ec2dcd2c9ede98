/*
 * Turns the payload of one call into typed C++ values, or into the rejection text that the page
 * sees. The readers here go through one lookup, which finds the key in a JSON object, and then
 * check the JSON type before converting. Required readers differ in what they say about null:
 * those built on an optional reader report a missing key, the others a type error. The code keeps
 * no state and leaves the call unchanged.
 */
#include "framework/args.h"

#include <cmath>
#include <sstream>

namespace fw {

namespace {

// Starts the bad-argument messages; for key `id` of command `close` it gives "invalid args `id`
// for command `close`: ".
std::string prefix(const Invoke& call, std::string_view key) {
  std::string s = "invalid args `";
  s += key;
  s += "` for command `";
  s += call.cmd;
  s += "`: ";
  return s;
}

// How a JSON value is named in a type error.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      // Signed and unsigned integers are separate JSON kinds, and each is read in its own type so
      // that values above the int64_t range print correctly.
      return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Json::value_t::number_float: {
      std::ostringstream out;
      out << v.get<double>();
      return "floating point `" + out.str() + "`";
    }
    case Json::value_t::string:
      // Dumping gives the text quoted and escaped; the replace handler keeps invalid UTF-8 from
      // throwing while an error is being built.
      return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
    case Json::value_t::discarded:
      return "byte array";
  }
  return "byte array";  // not a value_t
}

Error type_error(const Invoke& call, std::string_view key, const Json& v, std::string_view expected) {
  return err(prefix(call, key) + "invalid type: " + describe(v) + ", expected " + std::string(expected));
}

// The value under key, or null when the key is absent (also when the payload is not an object).
// Fails only for a raw byte body.
Result<const Json*> lookup(const Invoke& call, std::string_view key) {
  // A byte body has no keys, so even the optional readers fail on it rather than report an absent
  // value.
  if (const auto* body = std::get_if<std::string>(&call.payload)) {
    (void)body;
    std::string k(key);
    return err(prefix(call, key) + "command " + call.cmd + " expected a value for key " + k +
               " but the IPC call used a bytes payload");
  }
  const Json& payload = std::get<Json>(call.payload);
  if (!payload.is_object()) return static_cast<const Json*>(nullptr);
  auto it = payload.find(key);
  if (it == payload.end()) return static_cast<const Json*>(nullptr);
  // The pointer leads into the call's own payload, so it is good only while that payload is
  // neither moved nor changed.
  return &*it;
}

}  // namespace

Result<std::string> take_text(const Invoke& call, std::string_view key) {
  auto v = TRY(lookup(call, key));
  if (!v)
    return err(prefix(call, key) + "command " + call.cmd + " missing required key " + std::string(key));
  // A key that is present but null ends here, as "invalid type: null, expected a string", and not
  // as a missing key.
  if (!v->is_string()) return type_error(call, key, *v, "a string");
  return v->get<std::string>();
}

Result<std::optional<std::string>> take_opt_text(const Invoke& call, std::string_view key) {
  auto v = TRY(lookup(call, key));
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return type_error(call, key, *v, "a string");
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::optional<double>> take_opt_f64(const Invoke& call, std::string_view key) {
  auto v = TRY(lookup(call, key));
  if (!v || v->is_null()) return std::optional<double>();
  if (!v->is_number()) return type_error(call, key, *v, "f64");
  return std::optional<double>(v->get<double>());
}

// The fallback stands in for an absent key or null only; a value of the wrong type is still an
// error.
Result<float> take_opt_f32(const Invoke& call, std::string_view key, float fallback) {
  auto v = TRY(lookup(call, key));
  if (!v || v->is_null()) return fallback;
  if (!v->is_number()) return type_error(call, key, *v, "f32");
  return static_cast<float>(v->get<double>());
}

Result<std::optional<uint64_t>> take_opt_u64(const Invoke& call, std::string_view key) {
  auto v = TRY(lookup(call, key));
  const Json* j = v;
  if (!j || j->is_null()) return std::optional<uint64_t>();
  // The unsigned kind must be tested first, because is_number_integer is also true for it and
  // reading it as int64_t would turn large values negative.
  if (j->is_number_unsigned()) return std::optional<uint64_t>(j->get<uint64_t>());
  if (j->is_number_integer()) {
    int64_t n = j->get<int64_t>();
    if (n >= 0) return std::optional<uint64_t>(static_cast<uint64_t>(n));
    // A negative integer has the right type but a bad value: -5 gives "invalid value: integer
    // `-5`, expected u64", while 1.5 falls through to the type error below.
    return err(prefix(call, key) + "invalid value: " + describe(*j) + ", expected u64");
  }
  return type_error(call, key, *j, "u64");
}

Result<uint64_t> take_u64(const Invoke& call, std::string_view key) {
  auto v = TRY(take_opt_u64(call, key));
  // The optional reader has already folded null into absent, so an explicit null is reported as a
  // missing key too.
  if (!v) return err(prefix(call, key) + "command " + call.cmd + " missing required key " + std::string(key));
  return *v;
}

Result<std::optional<bool>> take_opt_bool(const Invoke& call, std::string_view key) {
  auto v = TRY(lookup(call, key));
  if (!v || v->is_null()) return std::optional<bool>();
  if (!v->is_boolean()) return type_error(call, key, *v, "a boolean");
  return std::optional<bool>(v->get<bool>());
}

Result<bool> take_bool(const Invoke& call, std::string_view key) {
  auto v = TRY(take_opt_bool(call, key));
  if (!v) return err(prefix(call, key) + "command " + call.cmd + " missing required key " + std::string(key));
  return *v;
}

Result<std::string> take_byte_array(const Invoke& call, std::string_view key) {
  auto v = TRY(lookup(call, key));
  if (!v) return err(prefix(call, key) + "command " + call.cmd + " missing required key " + std::string(key));
  const Json& array = *v;
  if (!array.is_array()) return type_error(call, key, array, "a sequence of bytes");
  std::string bytes;
  bytes.reserve(array.size());
  for (const auto& item : array) {
    // Negative numbers, fractions and non-numbers are type errors naming the item itself; the
    // range check below then has only the upper bound left, so 255 passes and 256 is an invalid
    // value.
    if (!item.is_number_unsigned() && !(item.is_number_integer() && item.get<int64_t>() >= 0))
      return type_error(call, key, item, "a byte (0 to 255)");
    uint64_t n = item.get<uint64_t>();
    if (n > 255) return err(prefix(call, key) + "invalid value: " + describe(item) + ", expected a byte (0 to 255)");
    bytes.push_back(static_cast<char>(n));
  }
  return bytes;
}

Result<WindowHandle> take_window(const Invoke& call) {
  // The window is optional in a call, so commands that need one get an error here instead of an
  // empty handle.
  if (call.window) return *call.window;
  return err("the calling web view does not belong to a window");
}

}  // namespace fw
