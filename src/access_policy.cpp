#include "access_policy.h"

namespace shell {

config::CallerOrigin caller_origin_for_grant(const fw::PageOrigin& origin) {
  config::CallerOrigin out;
  out.local = origin.kind == fw::PageOrigin::Kind::Local;
  if (origin.kind == fw::PageOrigin::Kind::Remote) {
    out.scheme = origin.scheme;
    out.host = origin.host;
    out.port = origin.port;
  }
  return out;
}

bool GrantPolicy::admits(const fw::CallRequest& call) const {
  if (!call.core && call.origin.kind == fw::PageOrigin::Kind::Local && !grant_.checks_app_commands) return true;
  return grant_.admits(call.key, call.window_label, call.webview_label, caller_origin_for_grant(call.origin));
}

}  // namespace shell
