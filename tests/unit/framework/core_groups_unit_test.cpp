// The pure parts behind the core command groups: physical geometry rules, the theme rule,
// accelerators, the menu model, the handle table and image sizes and packing.
#include "config/permission_manifests.h"
#include "framework/accelerator.h"
#include "framework/core_commands.h"
#include "framework/geometry.h"
#include "framework/image_data.h"
#include "framework/menu_model.h"
#include "framework/resource_table.h"
#include "framework/theme.h"

#include <gtest/gtest.h>

namespace {

using fw::Json;
using fw::Point;
using fw::Rect;

// ---- the served commands --------------------------------------------------------------------------

TEST(CoreCommands, EveryDefaultSetMemberIsServedAndNothingElse) {
  size_t granted = 0;
  for (const auto& group : config::core_groups()) {
    for (const auto& command : group.commands) {
      std::string key = "plugin:" + group.name + "|" + command;
      bool in_default = std::find(group.defaults.begin(), group.defaults.end(), command) != group.defaults.end();
      // The grant refuses the others before any handler runs; serving them would be dead code.
      EXPECT_EQ(fw::serves_core_command(key), in_default) << key;
      granted += in_default;
    }
  }
  EXPECT_EQ(granted, 92u);
}

// ---- geometry -------------------------------------------------------------------------------------

TEST(Geometry, IntersectionAndContainment) {
  struct Case {
    Rect a, b;
    std::optional<Rect> both;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, Rect{5, 5, 5, 5}},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, std::nullopt},  // touching edges share nothing
      {{0, 0, 1920, 1080}, {0, 25, 1920, 1055}, Rect{0, 25, 1920, 1055}},
      {{961, 0, 959, 1080}, {0, 0, 1920, 1055}, Rect{961, 0, 959, 1055}},
      {{0, 0, 0, 0}, {0, 0, 5, 5}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::intersect(c.a, c.b), c.both);

  Rect r{1, 1, 1917, 1077};
  EXPECT_TRUE(r.contains({1, 1}));
  EXPECT_TRUE(r.contains({1917, 1077}));
  EXPECT_FALSE(r.contains({1918, 5}));
  EXPECT_FALSE(r.contains({0, 5}));
  EXPECT_FALSE(r.contains({5, 1078}));
}

TEST(Geometry, PhysicalRectanglesBehindLogicalOnes) {
  // What GDK reports at scale 2 for RandR's 1917 x 1077 at 1, 1 is 958 x 538 at 0, 0.
  EXPECT_EQ(fw::to_logical({1, 1, 1917, 1077}, 2), (Rect{0, 0, 958, 538}));
  EXPECT_EQ(fw::match_physical({{0, 0, 958, 538}}, {{1, 1, 1917, 1077}}, 2), (std::vector<Rect>{{1, 1, 1917, 1077}}));
  // Two monitors that read alike are matched in order, each once.
  EXPECT_EQ(fw::match_physical({{0, 0, 480, 540}, {0, 0, 480, 540}}, {{0, 0, 961, 1080}, {1, 1, 960, 1081}}, 2),
            (std::vector<Rect>{{0, 0, 961, 1080}, {1, 1, 960, 1081}}));
  // Nothing behind it: the logical figures times the scale.
  EXPECT_EQ(fw::match_physical({{0, 0, 960, 540}}, {}, 2), (std::vector<Rect>{{0, 0, 1920, 1080}}));
  EXPECT_EQ(fw::match_physical({{0, 0, 960, 540}}, {{0, 0, 1000, 1000}}, 2), (std::vector<Rect>{{0, 0, 1920, 1080}}));
}

TEST(Geometry, WorkAreaAsGdkChoosesIt) {
  Rect left{0, 0, 961, 1080}, right{961, 0, 959, 1080};
  Rect desktop{0, 25, 1920, 1055};
  EXPECT_EQ(fw::work_area_for(left, true, desktop, {}), (Rect{0, 25, 961, 1055}));
  EXPECT_EQ(fw::work_area_for(right, false, desktop, {}), right);  // only the primary monitor takes the desktop's
  EXPECT_EQ(fw::work_area_for(left, true, std::nullopt, {}), left);
  EXPECT_EQ(fw::work_area_for(left, true, Rect{2000, 0, 10, 10}, {}), left);
  // The window manager's per-monitor list wins where one of its areas lies inside the monitor.
  EXPECT_EQ(fw::work_area_for(right, false, desktop, {{0, 30, 961, 1050}, {961, 31, 959, 1049}}),
            (Rect{961, 31, 959, 1049}));
  EXPECT_EQ(fw::work_area_for(left, true, desktop, {{900, 0, 200, 100}}), (Rect{0, 25, 961, 1055}));
}

TEST(Geometry, MonitorShapeAndLookUpByPoint) {
  fw::MonitorInfo m{"screen", {1, 1, 1917, 1077}, {1, 20, 1917, 1058}, 2};
  Json expected = Json::parse(R"({"name": "screen", "position": {"x": 1, "y": 1},
      "size": {"width": 1917, "height": 1077},
      "workArea": {"position": {"x": 1, "y": 20}, "size": {"width": 1917, "height": 1058}}, "scaleFactor": 2})");
  EXPECT_EQ(fw::monitor_json(m), expected);
  EXPECT_EQ(fw::monitor_at({m}, {1917, 1077}), expected);
  EXPECT_EQ(fw::monitor_at({m}, {0, 0}), nullptr);
  fw::MonitorInfo unnamed{std::nullopt, {0, 0, 10, 10}, {0, 0, 10, 10}, 1};
  EXPECT_EQ(fw::monitor_json(unnamed)["name"], nullptr);
}

// ---- theme ----------------------------------------------------------------------------------------

TEST(Theme, LightOrDarkAsGtkPicksTheTheme) {
  struct Case {
    const char* name;
    bool prefers_dark;
    std::optional<std::string_view> variable;
    const char* kind;
  };
  const Case cases[] = {
      {"Adwaita", false, std::nullopt, "light"},
      {"Adwaita", true, std::nullopt, "dark"},
      {"Adwaita-dark", false, std::nullopt, "dark"},
      {"Arc-Dark", false, std::nullopt, "dark"},
      {"dark", false, std::nullopt, "light"},
      {"Adwaita", false, "Adwaita:dark", "dark"},
      {"Adwaita", true, "Adwaita", "light"},  // GTK_THEME overrides the preference too
      {"Adwaita-dark", false, "HighContrast", "light"},
      {"Adwaita", false, "Yaru-dark", "dark"},
      {"Adwaita", true, "", "dark"},  // empty: not set
  };
  for (const auto& c : cases) EXPECT_EQ(fw::theme_kind(c.name, c.prefers_dark, c.variable), c.kind) << c.name;
}

// ---- accelerators ---------------------------------------------------------------------------------

TEST(Accelerator, ReadsTheUsualForms) {
  struct Case {
    const char* text;
    const char* key_name;
    const char* shown;
    bool ctrl, shift, alt, super;
  };
  const Case cases[] = {
      {"CmdOrCtrl+Shift+S", "s", "Ctrl+Shift+S", true, true, false, false},
      {"ctrl+q", "q", "Ctrl+Q", true, false, false, false},
      {"Alt+F4", "F4", "Alt+F4", false, false, true, false},
      {"Super+Space", "space", "Super+Space", false, false, false, true},
      {"Shift+Alt+Control+Delete", "Delete", "Ctrl+Alt+Shift+Delete", true, true, true, false},
      {"Ctrl+,", "comma", "Ctrl+,", true, false, false, false},
      {"Ctrl++", "plus", "Ctrl+Plus", true, false, false, false},
      {"Ctrl+Plus", "plus", "Ctrl+Plus", true, false, false, false},
      {"F24", "F24", "F24", false, false, false, false},
      {"Option+PageDown", "Page_Down", "Alt+PageDown", false, false, true, false},
      {"Cmd+Enter", "Return", "Super+Enter", false, false, false, true},
      {"Ctrl+7", "7", "Ctrl+7", true, false, false, false},
  };
  for (const auto& c : cases) {
    auto a = fw::parse_accelerator(c.text);
    ASSERT_TRUE(a.ok()) << c.text << ": " << a.error();
    EXPECT_EQ(a->key_name, c.key_name) << c.text;
    EXPECT_EQ(a->text, c.shown) << c.text;
    EXPECT_EQ(std::tuple(a->ctrl, a->shift, a->alt, a->super), std::tuple(c.ctrl, c.shift, c.alt, c.super)) << c.text;
  }
}

TEST(Accelerator, RefusesWhatIsNoAccelerator) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "invalid accelerator ``: it is empty"},
      {"Ctrl+", "invalid accelerator `Ctrl+`: no key"},
      {"Ctrl+Hyper+Q", "invalid accelerator `Ctrl+Hyper+Q`: `Hyper` is not a modifier"},
      {"Ctrl+Ctrl+Q", "invalid accelerator `Ctrl+Ctrl+Q`: `Ctrl` is given twice"},
      {"Ctrl+CmdOrCtrl+Q", "invalid accelerator `Ctrl+CmdOrCtrl+Q`: `CmdOrCtrl` is given twice"},
      {"Ctrl+QQ", "invalid accelerator `Ctrl+QQ`: `QQ` is not a key"},
      {"Ctrl+F0", "invalid accelerator `Ctrl+F0`: `F0` is not a key"},
      {"F25", "invalid accelerator `F25`: `F25` is not a key"},
      {"Ctrl++Q", "invalid accelerator `Ctrl++Q`: an empty part"},
      {"Ctrl+\xc3\xa9", "invalid accelerator `Ctrl+\xc3\xa9`: `\xc3\xa9` is not a key"},
  };
  for (const auto& c : cases) {
    auto a = fw::parse_accelerator(c.text);
    ASSERT_FALSE(a.ok()) << c.text;
    EXPECT_EQ(a.error(), c.error);
  }
}

// ---- menu model -----------------------------------------------------------------------------------

fw::MenuRef node(fw::ResourceKind kind, uint64_t rid, std::string id = "") {
  auto n = std::make_shared<fw::MenuNode>();
  n->kind = kind;
  n->rid = rid;
  n->id = id.empty() ? std::to_string(rid) : id;
  n->text = "item " + std::to_string(rid);
  return n;
}

using K = fw::ResourceKind;

TEST(MenuModel, FillsInOrderAndTakesOut) {
  auto menu = node(K::Menu, 1), a = node(K::Item, 2), b = node(K::CheckItem, 3), sep = node(K::Separator, 4);
  ASSERT_TRUE(fw::insert_into(menu, 0, a).ok());
  ASSERT_TRUE(fw::insert_into(menu, 0, b).ok());
  ASSERT_TRUE(fw::insert_into(menu, 1, sep).ok());
  EXPECT_EQ(menu->children, (std::vector<fw::MenuRef>{b, sep, a}));
  EXPECT_EQ(fw::insert_into(menu, 4, a).error(), "position 4 is past the end of menu 1 (3 items)");
  // One item may stand in a menu twice; taking it out takes its first place.
  ASSERT_TRUE(fw::insert_into(menu, 3, a).ok());
  ASSERT_TRUE(fw::remove_from(menu, a).ok());
  EXPECT_EQ(menu->children, (std::vector<fw::MenuRef>{b, sep, a}));
  EXPECT_EQ(a->parents.size(), 1u);
  auto taken = fw::remove_at(menu, 1);
  ASSERT_TRUE(taken.ok());
  EXPECT_EQ(*taken, sep);
  EXPECT_TRUE(sep->parents.empty());
  EXPECT_EQ(fw::remove_at(menu, 2).error(), "position 2 is past the end of menu 1 (2 items)");
  EXPECT_EQ(fw::remove_from(menu, sep).error(), "menu separator 4 is not in menu 1");
  EXPECT_EQ(fw::insert_into(a, 0, b).error(), "menu item 2 cannot hold items");
  EXPECT_EQ(fw::insert_into(menu, 0, node(K::Menu, 9)).error(), "menu 9 cannot go into another menu; make it a submenu");
}

TEST(MenuModel, NothingNestsIntoItself) {
  auto top = node(K::Submenu, 1), middle = node(K::Submenu, 2), bottom = node(K::Submenu, 3);
  ASSERT_TRUE(fw::insert_into(top, 0, middle).ok());
  ASSERT_TRUE(fw::insert_into(middle, 0, bottom).ok());
  for (const auto& [container, child] : {std::pair{top, top}, std::pair{bottom, top}, std::pair{bottom, middle},
                                         std::pair{middle, middle}}) {
    auto r = fw::insert_into(container, 0, child);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "submenu " + std::to_string(child->rid) + " cannot be nested into itself");
  }
  EXPECT_EQ(bottom->children.size(), 0u);
  EXPECT_EQ(top->children.size(), 1u);
  // A second place for the same submenu is no cycle.
  auto other = node(K::Menu, 4);
  EXPECT_TRUE(fw::insert_into(other, 0, bottom).ok());
}

TEST(MenuModel, NestingIsBounded) {
  std::vector<fw::MenuRef> chain{node(K::Menu, 1)};
  for (int i = 1; i <= fw::kMaxMenuDepth; ++i) {
    auto sub = node(K::Submenu, static_cast<uint64_t>(i + 1));
    ASSERT_TRUE(fw::insert_into(chain.back(), 0, sub).ok()) << i;
    chain.push_back(sub);
  }
  auto one_more = node(K::Item, 100);
  EXPECT_EQ(fw::insert_into(chain.back(), 0, one_more).error(), "menus nest at most 16 deep");
  // A deep subtree does not fit under a deep place either.
  auto small = node(K::Submenu, 200);
  ASSERT_TRUE(fw::insert_into(small, 0, node(K::Item, 201)).ok());
  EXPECT_FALSE(fw::insert_into(chain[fw::kMaxMenuDepth - 1], 0, small).ok());
  EXPECT_TRUE(fw::insert_into(chain[fw::kMaxMenuDepth - 2], 0, small).ok());
}

// A submenu put ten times into the one above it, level after level, would show 10^k entries: the
// walks take each node once, and the insert that makes any menu show too many is refused.
TEST(MenuModel, EntriesOfRepeatedPlacesAreBounded) {
  const std::string too_many = "a menu shows at most 10000 entries (each place of an item counts)";
  auto bar = node(K::Menu, 1);
  std::vector<fw::MenuRef> levels{node(K::Item, 2)};
  std::string refused;
  for (uint64_t level = 1; level <= 8 && refused.empty(); ++level) {
    levels.push_back(node(K::Submenu, 10 + level));
    for (int i = 0; i < 10 && refused.empty(); ++i) {
      auto r = fw::insert_into(levels[level], levels[level]->children.size(), levels[level - 1]);
      if (!r.ok()) refused = r.error();
    }
  }
  EXPECT_EQ(refused, too_many);
  // The fourth level would show 10 x 1111: it holds the nine places that fit, the refused one left nothing.
  ASSERT_EQ(levels.size(), 5u);
  EXPECT_EQ(levels[4]->children.size(), 9u);
  EXPECT_EQ(levels[3]->parents.size(), 9u);

  // What counts is the whole menu a submenu stands in, not the submenu alone.
  ASSERT_TRUE(fw::insert_into(bar, 0, levels[3]).ok());  // 1 + 1110 entries
  auto wide = node(K::Submenu, 100);
  ASSERT_TRUE(fw::insert_into(bar, 1, wide).ok());
  for (uint64_t i = 0; i < fw::kMaxMenuEntries - 1112; ++i)
    ASSERT_TRUE(fw::insert_into(wide, 0, node(K::Item, 1000 + i)).ok()) << i;
  auto one = node(K::Item, 200);
  EXPECT_EQ(fw::insert_into(wide, 0, one).error(), too_many);
  EXPECT_TRUE(one->parents.empty());
  auto other = node(K::Submenu, 101);
  EXPECT_TRUE(fw::insert_into(other, 0, one).ok());  // a submenu in no menu has room
  EXPECT_EQ(fw::insert_into(bar, 0, other).error(), too_many);
  EXPECT_TRUE(other->parents.empty());
  EXPECT_EQ(bar->children.size(), 2u);
}

TEST(MenuModel, FindsByIdDepthFirstAndDescribes) {
  auto menu = node(K::Menu, 1), sub = node(K::Submenu, 2, "file"), open = node(K::Item, 3, "open"),
       wrap = node(K::CheckItem, 4, "wrap"), sep = node(K::Separator, 5, "open");
  ASSERT_TRUE(fw::insert_into(menu, 0, sep).ok());
  ASSERT_TRUE(fw::insert_into(menu, 1, sub).ok());
  ASSERT_TRUE(fw::insert_into(sub, 0, open).ok());
  ASSERT_TRUE(fw::insert_into(menu, 2, wrap).ok());
  EXPECT_EQ(fw::find_by_id(menu, "open"), open);  // separators have no id to find
  EXPECT_EQ(fw::find_by_id(menu, "file"), sub);
  EXPECT_EQ(fw::find_by_id(menu, "none"), nullptr);
  wrap->checked = true;
  open->accelerator = *fw::parse_accelerator("Ctrl+O");
  open->enabled = false;
  EXPECT_EQ(fw::describe(*open), Json::parse(R"({"rid": 3, "kind": "item", "id": "open", "text": "item 3",
                                              "enabled": false, "accelerator": "Ctrl+O"})"));
  EXPECT_EQ(fw::describe(*wrap), Json::parse(R"({"rid": 4, "kind": "check", "id": "wrap", "text": "item 4",
                                              "enabled": true, "checked": true})"));
  EXPECT_EQ(fw::describe(*sep), Json::parse(R"({"rid": 5, "kind": "separator"})"));
  EXPECT_EQ(fw::describe(*sub)["kind"], "submenu");
}

// ---- handles --------------------------------------------------------------------------------------

TEST(ResourceTable, HandlesBelongToTheirPage) {
  fw::ResourceTable table;
  auto image = std::make_shared<int>(7);
  auto rid = table.add(10, K::Image, image);
  auto menu_rid = table.add(10, K::Menu, std::make_shared<int>(8));
  auto other_rid = table.add(20, K::Image, std::make_shared<int>(9));
  EXPECT_NE(rid, menu_rid);
  {
    auto got = table.get<int>(rid, 10, {K::Image}, "an image");
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(**got, 7);
  }
  EXPECT_EQ(table.get<int>(rid, 20, {K::Image}, "an image").error(), "resource 1 is not held by this page");
  EXPECT_EQ(table.get<int>(99, 10, {K::Image}, "an image").error(), "resource 99 is not held by this page");
  EXPECT_EQ(table.get<int>(menu_rid, 10, {K::Image}, "an image").error(), "resource 2 is a menu, not an image");
  EXPECT_EQ(table.close(other_rid, 10).error(), "resource 3 is not held by this page");
  EXPECT_EQ(table.size(), 3u);
  ASSERT_TRUE(table.close(rid, 10).ok());
  EXPECT_FALSE(table.close(rid, 10).ok());
  EXPECT_EQ(image.use_count(), 1);  // the table let go of it
  auto released = table.release_owner(10);
  EXPECT_EQ(released.size(), 1u);
  EXPECT_EQ(table.held_by(10), 0u);
  EXPECT_EQ(table.held_by(20), 1u);
  // Numbers are never given twice.
  EXPECT_GT(table.add(10, K::Item, nullptr), other_rid);
}

TEST(ResourceTable, HandlesAreBounded) {
  fw::ResourceTable table;
  for (size_t i = 0; i < fw::ResourceTable::kMaxHandles; ++i) {
    ASSERT_TRUE(table.room().ok()) << i;
    table.add(i % 2 ? 10 : 20, K::Item, nullptr);
  }
  EXPECT_EQ(table.room().error(), "the pages hold 65536 handles, as many as there may be (close some first)");
  ASSERT_TRUE(table.close(2, 10).ok());
  EXPECT_TRUE(table.room().ok());
  table.add(10, K::Item, nullptr);
  EXPECT_FALSE(table.room().ok());
  table.release_owner(20);
  EXPECT_TRUE(table.room().ok());
}

// ---- images ---------------------------------------------------------------------------------------

TEST(ImageData, SizesAcceptedAndRefused) {
  struct Case {
    uint64_t width, height;
    bool ok;
  };
  const Case cases[] = {{1, 1, true},         {16384, 4096, true}, {8192, 8192, true},  {0, 1, false},
                        {1, 0, false},        {16385, 1, false},   {1, 16385, false},   {16384, 4097, false},
                        {UINT64_MAX, 1, false}, {1ull << 32, 1ull << 32, false}};
  for (const auto& c : cases) EXPECT_EQ(fw::check_image_size(c.width, c.height).ok(), c.ok) << c.width << "x" << c.height;
}

TEST(ImageData, RowsArePackedAsStraightRgba) {
  // 2 x 2 RGB rows with 2 bytes of padding each.
  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  EXPECT_EQ(fw::pack_rgba(rgb, 2, 2, 8, 3),
            (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
  const uint8_t rgba[] = {1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8};
  EXPECT_EQ(fw::pack_rgba(rgba, 1, 2, 8, 4), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
