// The core groups in a real GTK window with a real web view (run under Xvfb): what the framework
// keeps for a page goes with its document and its window, the application's menu bar stands in every
// window without one of its own, and the developer tools toggle where the build has it.
#include "test_app_context.h"
#include "framework/core_state.h"
#include "window_test_main.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using fw::Json;
using fwtest::invoke_js;
using fwtest::run_js;

std::filesystem::path g_home;
std::optional<fw::App> g_app;

fw::AppHandle app() { return g_app->handle(); }
fw::AppState& state() { return *g_app->handle().state_ptr(); }

fw::WindowHandle open_window(const std::string& label) {
  fw::WindowOptions o;
  o.label = label;
  o.url = fw::AssetPath{"index.html"};
  o.title = label;
  o.width = 640;
  o.height = 480;
  auto w = app().build_window(std::move(o));
  EXPECT_TRUE(w.ok()) << (w.ok() ? "" : w.error());
  fwtest::wait_loaded(*w);
  return *w;
}

void close_window(fw::WindowHandle w) {
  (void)w.close();
  fwtest::spin_until([&] { return !app().get_window(w.label()); });
}

Json invoke(const fw::WindowHandle& w, const std::string& cmd, const std::string& args_js = "{}") {
  return run_js(w, invoke_js(cmd, args_js));
}

const Json kDone = Json{{"ok", nullptr}};
Json rejected(const std::string& text) { return Json{{"err", text}}; }

uint64_t rid_of(const Json& answer) {
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.contains("ok") ? answer["ok"].get<uint64_t>() : 0;
}

// What the window's content box holds above the web view: the menu bar's top-level texts.
std::vector<std::string> bar_of(const fw::WindowHandle& w) {
  std::vector<std::string> texts;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w.state()->content));
  for (GList* l = children; l; l = l->next) {
    if (!GTK_IS_MENU_BAR(l->data)) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(l->data));
    for (GList* i = items; i; i = i->next) texts.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)) ? gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)) : "");
    g_list_free(items);
    texts.insert(texts.begin(), "bar");
  }
  g_list_free(children);
  return texts;
}

// A menu whose one submenu is titled `title`; gives the menu's rid.
uint64_t menu_titled(const fw::WindowHandle& w, const std::string& title) {
  uint64_t item = rid_of(invoke(w, "plugin:menu|create_item", "{text: 'x'}"));
  uint64_t sub = rid_of(invoke(w, "plugin:menu|create_submenu", "{text: '" + title + "', items: [" + std::to_string(item) + "]}"));
  return rid_of(invoke(w, "plugin:menu|create_menu", "{items: [" + std::to_string(sub) + "]}"));
}

TEST(CoreLifetime, HandlesGoWithTheDocumentAndTheWindow) {
  auto w = open_window("main");
  uint64_t view = w.state()->view_id;
  auto image = invoke(w, "plugin:image|create", "{rgba: [1, 2, 3, 4], width: 1, height: 1}");
  uint64_t menu = menu_titled(w, "File");
  EXPECT_EQ(invoke(w, "plugin:menu|set_window_menu", "{rid: " + std::to_string(menu) + "}"), kDone);
  EXPECT_EQ(invoke(w, "plugin:app|register_listener", "{event: 'resize'}")["ok"].is_number(), true);
  auto& core = fw::core_state(state());
  EXPECT_EQ(core.resources.held_by(view), 4u);  // the image, the item, the submenu and the menu
  EXPECT_EQ(core.events.subscriptions_of(view), 1u);
  EXPECT_EQ(bar_of(w), (std::vector<std::string>{"bar", "File"}));

  // A new document in the same web view holds nothing, and the old document's bar is gone.
  webkit_web_view_load_html(fwtest::webview_of(w), "<p>next</p>", "vesko-asset://localhost/index.html");
  ASSERT_TRUE(fwtest::spin_until([&] { return core.resources.held_by(view) == 0; }));
  fwtest::wait_loaded(w);
  EXPECT_EQ(core.events.subscriptions_of(view), 0u);
  EXPECT_TRUE(bar_of(w).empty());
  EXPECT_EQ(invoke(w, "plugin:image|size", "{rid: " + std::to_string(rid_of(image)) + "}"),
            rejected("resource " + std::to_string(rid_of(image)) + " is not held by this page"));

  // A closed window's page holds nothing either.
  menu_titled(w, "Edit");
  EXPECT_GT(core.resources.held_by(view), 0u);
  close_window(w);
  EXPECT_EQ(core.resources.held_by(view), 0u);
}

TEST(CoreLifetime, TheApplicationMenuStandsInEveryWindowWithoutItsOwn) {
  auto a = open_window("main");
  auto b = open_window("vesko-battle-1");
  uint64_t app_menu = menu_titled(a, "App");
  EXPECT_EQ(invoke(a, "plugin:menu|set_app_menu", "{rid: " + std::to_string(app_menu) + "}"), kDone);
  EXPECT_EQ(bar_of(a), (std::vector<std::string>{"bar", "App"}));
  EXPECT_EQ(bar_of(b), (std::vector<std::string>{"bar", "App"}));
  // Another page cannot set the first page's menu.
  EXPECT_EQ(invoke(b, "plugin:menu|set_window_menu", "{rid: " + std::to_string(app_menu) + "}"),
            rejected("resource " + std::to_string(app_menu) + " is not held by this page"));
  uint64_t own = menu_titled(b, "Own");
  EXPECT_EQ(invoke(b, "plugin:menu|set_window_menu", "{rid: " + std::to_string(own) + "}"), kDone);
  EXPECT_EQ(bar_of(b), (std::vector<std::string>{"bar", "Own"}));
  auto c = open_window("private-1");  // opened later
  EXPECT_EQ(bar_of(c), (std::vector<std::string>{"bar", "App"}));
  // An edit shows everywhere the menu stands.
  auto sub = invoke(a, "plugin:menu|list_items", "{rid: " + std::to_string(app_menu) + "}")["ok"][0]["rid"].get<uint64_t>();
  EXPECT_EQ(invoke(a, "plugin:menu|set_item_text", "{rid: " + std::to_string(sub) + ", text: 'Renamed'}"),
            kDone);
  EXPECT_EQ(bar_of(c), (std::vector<std::string>{"bar", "Renamed"}));
  EXPECT_EQ(invoke(b, "plugin:menu|set_window_menu", "{rid: null}"), kDone);
  EXPECT_EQ(bar_of(b), (std::vector<std::string>{"bar", "Renamed"}));
  // The page that set it goes: so does the application's menu.
  close_window(a);
  EXPECT_TRUE(bar_of(b).empty());
  EXPECT_TRUE(bar_of(c).empty());
  close_window(b);
  close_window(c);
}

TEST(CoreLifetime, DeveloperToolsOnlyWhereTheBuildHasThem) {
  auto w = open_window("main");
  bool built_with = state().devtools_enabled;
  state().devtools_enabled = false;
  EXPECT_EQ(invoke(w, "plugin:webview|internal_devtools_toggle"),
            rejected("the developer tools are not part of this build"));
  state().devtools_enabled = true;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(fwtest::webview_of(w));
  EXPECT_EQ(invoke(w, "plugin:webview|internal_devtools_toggle"), kDone);
  EXPECT_TRUE(fwtest::spin_until([&] { return webkit_web_inspector_get_web_view(inspector) != nullptr; }));
  EXPECT_EQ(invoke(w, "plugin:webview|internal_devtools_toggle"), kDone);
  EXPECT_TRUE(fwtest::spin_until([&] { return webkit_web_inspector_get_web_view(inspector) == nullptr; }));
  state().devtools_enabled = built_with;
  close_window(w);
}

TEST(CoreLifetime, BundleTypeIsTheAppImageRuntimes) {
  auto w = open_window("main");
  unsetenv("APPIMAGE");
  EXPECT_EQ(invoke(w, "plugin:app|bundle_type"), kDone);
  setenv("APPIMAGE", "/opt/Vesko-satellites.AppImage", 1);
  EXPECT_EQ(invoke(w, "plugin:app|bundle_type"), (Json{{"ok", "appimage"}}));
  unsetenv("APPIMAGE");
  close_window(w);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return fwtest::run_tests_with_app("fw-core-test", fw::Builder(), g_home, g_app);
}
