#include "app_description.h"

#include "access_policy.h"
#include "dispatcher.h"
#include "framework/command_key.h"

#include <memory>

namespace shell {

config::AppContext build_shell_context() {
  return config::build_app_context(config::compiled_assets(), permitted_command_names(), &fw::core_command_key);
}

fw::AppDescription describe_app(config::AppContext context) {
  const config::AppConfig& app = context.config;
  fw::AppIdentity identity{app.product_name,
                           app.version,
                           app.identifier,
                           {context.default_window_icon.width, context.default_window_icon.height,
                            context.default_window_icon.rgba},
                           app.page_api_global,
                           app.global_page_api,
                           {app.asset_scheme, app.asset_host}};
  auto assets = [assets = std::move(context.assets)](std::string_view key) { return assets.get(key); };
  return {std::move(identity), std::move(assets), std::make_shared<GrantPolicy>(std::move(context.grant))};
}

}  // namespace shell
