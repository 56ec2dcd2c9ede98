// The application's access policy: the program's access grant, asked for each call the bridge delivers.
#pragma once

#include "config/access_grant.h"
#include "framework/access_policy.h"

namespace shell {

// Where the bridge's view of the calling page meets the grant's.
config::CallerOrigin caller_origin_for_grant(const fw::PageOrigin& origin);

class GrantPolicy final : public fw::AccessPolicy {
 public:
  explicit GrantPolicy(config::AccessGrant grant) : grant_(std::move(grant)) {}
  bool admits(const fw::CallRequest& call) const override;

 private:
  config::AccessGrant grant_;
};

}  // namespace shell
