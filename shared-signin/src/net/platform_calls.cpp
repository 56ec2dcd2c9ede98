// The reply reader and the two sign-in calls that turn an access token into a ticket and a ticket into a
// client session.
#include "net/client.h"

namespace signin {
namespace {

using json = nlohmann::json;

const std::string* string_member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

const char* net_error_text(NetError e) {
  switch (e) {
    case NetError::Refused: return "refused";
    case NetError::Unavailable: return "unavailable";
    case NetError::BadReply: return "bad-reply";
  }
  return "unavailable";
}

base::Result<json, NetError> read_json_reply(HttpReply& reply) {
  if (reply.status == 401 || reply.status == 403) return base::fail(NetError::Refused);
  if (reply.status < 200 || reply.status > 299) return base::fail(NetError::Unavailable);
  const auto body = reply.read_body();
  // The parser would take a NUL byte (never valid in JSON text) for the end of the input, and skips a
  // byte-order mark, which is not JSON text either.
  if (!body || body->find('\0') != std::string::npos || body->starts_with("\xEF\xBB\xBF"))
    return base::fail(NetError::BadReply);
  json value = json::parse(*body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return base::fail(NetError::BadReply);
  return value;
}

base::Result<std::string, NetError> mint_ticket(HttpClient& client, std::string_view access_token) {
  auto reply = TRY(client.post_json("/api/sso/ticket", json{{"panel", "rilo-desktop"}}, access_token));
  const json value = TRY(read_json_reply(*reply));

  const std::string* ticket = string_member(value, "ticket");
  if (ticket == nullptr || ticket->size() < 16) return base::fail(NetError::BadReply);
  return *ticket;
}

base::Result<ClientSession, NetError> fetch_client_session(HttpClient& client, std::string_view ticket) {
  auto sent = TRY(client.post_json("/api/sso/client-session", json{{"ticket", ticket}}));
  const json reply = TRY(read_json_reply(*sent));
  const auto user = reply.is_object() ? reply.find("user") : reply.end();
  const std::string* user_id = user != reply.end() ? string_member(*user, "id") : nullptr;
  const std::string* token = string_member(reply, "token");
  const std::string* refresh_token = string_member(reply, "refreshToken");
  if (user_id == nullptr || user_id->empty() || token == nullptr || refresh_token == nullptr)
    return base::fail(NetError::BadReply);
  return ClientSession{*user_id, *token, *refresh_token};
}

}  // namespace signin
