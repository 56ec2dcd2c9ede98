// Menus on screen: a window's menu bar (its own menu, else the application's), and popups. Every
// place builds its own GTK widgets from the menu model and builds them again when a menu changes. A
// chosen item reaches the page that made it as the event "app://menu". Main thread only.
#pragma once

#include "base/glib_ptr.h"
#include "framework/geometry.h"
#include "framework/menu_model.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace fw {

struct AppState;
struct WindowState;

inline constexpr const char kMenuEvent[] = "app://menu";

class MenuView {
 public:
  MenuView() = default;
  MenuView(const MenuView&) = delete;
  MenuView& operator=(const MenuView&) = delete;
  ~MenuView();

  // A null menu takes the window's own menu away (the application's menu shows again, if any).
  void set_window_menu(AppState& app, const std::shared_ptr<WindowState>& window, MenuRef menu, uint64_t owner);
  void set_app_menu(AppState& app, MenuRef menu, uint64_t owner);
  // `at`: physical pixels from the client area's top left corner; at the pointer when absent.
  void popup(AppState& app, const std::shared_ptr<WindowState>& window, const MenuRef& menu, uint64_t owner,
             std::optional<Point> at);
  // Some menu changed: every place shows the menus afresh.
  void changed(AppState& app);
  void window_built(AppState& app, const std::shared_ptr<WindowState>& window);
  // The page's document went away: its menus leave the screen.
  void forget_owner(AppState& app, uint64_t owner);

  size_t bars_shown() const { return bars_.size(); }
  size_t popups_open() const { return popups_.size(); }

 private:
  struct Assigned {
    MenuRef menu;
    uint64_t owner = 0;
  };
  struct Bar {
    std::weak_ptr<WindowState> window;
    Assigned shown;
    GtkWidget* widget = nullptr;  // owned by the window's content box
    base::GRefPtr<GtkAccelGroup> accelerators;
  };
  struct Popup {
    std::weak_ptr<WindowState> window;
    Assigned shown;
    base::GRefPtr<GtkWidget> menu;
    bool closed = false;
  };

  void sync_bar(AppState& app, const std::shared_ptr<WindowState>& window, bool rebuild);
  void remove_bar(uint64_t view_id);
  void close_popup(Popup& popup);
  static void on_popup_deactivated(GtkMenuShell* shell, gpointer data);

  std::map<uint64_t, Assigned> window_menus_;  // by the window's view id
  std::optional<Assigned> app_menu_;
  std::map<uint64_t, Bar> bars_;
  std::vector<std::unique_ptr<Popup>> popups_;
};

}  // namespace fw
