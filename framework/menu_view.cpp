#include "framework/menu_view.h"

#include "framework/app_state.h"
#include "framework/core_state.h"
#include "framework/image_store.h"

#include <algorithm>

namespace fw {

namespace {

using WindowRef = std::shared_ptr<WindowState>;

struct FillContext {
  std::weak_ptr<AppState> app;
  uint64_t owner = 0;
  std::string window_label;          // where an item is chosen
  GtkAccelGroup* accelerators = nullptr;  // a menu bar's; popups only show their accelerators
  int scale = 1;
};

// What one item widget needs when it is chosen.
struct Activation {
  std::weak_ptr<AppState> app;
  uint64_t owner = 0;
  std::weak_ptr<MenuNode> node;
  std::string window_label;
};

void free_activation(gpointer data, GClosure*) { std::unique_ptr<Activation> owned(static_cast<Activation*>(data)); }

void on_item_activated(GtkMenuItem* item, gpointer data) {
  const auto& a = *static_cast<Activation*>(data);
  auto app = a.app.lock();
  auto node = a.node.lock();
  if (!app || !node) return;
  Json payload{{"id", node->id}, {"rid", node->rid}, {"window", a.window_label}};
  if (node->kind == ResourceKind::CheckItem) {
    // GTK has toggled the widget already; the other places showing the item follow.
    node->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) != 0;
    payload["checked"] = node->checked;
    app->post([weak = a.app] {
      if (auto app = weak.lock()) core_state(*app).menus.changed(*app);
    });
  }
  if (auto owner = app->window_by_view(a.owner)) emit_on_main(*app, kMenuEvent, payload, &owner->label);
}

GdkModifierType modifiers_of(const Accelerator& a) {
  int m = 0;
  if (a.ctrl) m |= GDK_CONTROL_MASK;
  if (a.shift) m |= GDK_SHIFT_MASK;
  if (a.alt) m |= GDK_MOD1_MASK;
  if (a.super) m |= GDK_SUPER_MASK;
  return GdkModifierType(m);
}

GtkWidget* icon_widget(const Image& icon, int scale) {
  GdkPixbuf* source = icon.pixbuf.get();
  int side = 16 * scale;
  auto sized = base::GRefPtr<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(source, side, side, GDK_INTERP_BILINEAR));
  if (!sized) return nullptr;
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(sized.get(), scale, nullptr);
  GtkWidget* image = gtk_image_new_from_surface(surface);
  cairo_surface_destroy(surface);
  return image;
}

void fill(GtkMenuShell* shell, const MenuNode& menu, const FillContext& c);

GtkWidget* item_widget(const MenuRef& node, const FillContext& c) {
  const MenuNode& n = *node;
  if (n.kind == ResourceKind::Separator) return gtk_separator_menu_item_new();
  GtkWidget* item = n.kind == ResourceKind::CheckItem ? gtk_check_menu_item_new() : gtk_menu_item_new();
  if (n.kind == ResourceKind::CheckItem) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), n.checked);
  GtkWidget* label = gtk_accel_label_new(n.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  if (n.accelerator) {
    guint key = gdk_keyval_from_name(n.accelerator->key_name.c_str());
    if (key != GDK_KEY_VoidSymbol) {
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers_of(*n.accelerator));
      if (c.accelerators)
        gtk_widget_add_accelerator(item, "activate", c.accelerators, key, modifiers_of(*n.accelerator),
                                   GTK_ACCEL_VISIBLE);
    }
  }
  GtkWidget* icon = n.icon && n.kind == ResourceKind::Item ? icon_widget(*n.icon, c.scale) : nullptr;
  if (icon) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(box), icon, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
  } else {
    gtk_container_add(GTK_CONTAINER(item), label);
  }
  gtk_widget_set_sensitive(item, n.enabled);
  if (n.kind == ResourceKind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    fill(GTK_MENU_SHELL(submenu), n, c);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
  } else {
    auto activation = std::make_unique<Activation>(Activation{c.app, c.owner, node, c.window_label});
    g_signal_connect_data(item, "activate", G_CALLBACK(&on_item_activated), activation.release(), &free_activation,
                          GConnectFlags(0));
  }
  return item;
}

void fill(GtkMenuShell* shell, const MenuNode& menu, const FillContext& c) {
  for (const auto& child : menu.children) gtk_menu_shell_append(shell, item_widget(child, c));
  gtk_widget_show_all(GTK_WIDGET(shell));
}

void clear(GtkContainer* shell) {
  GList* children = gtk_container_get_children(shell);
  for (GList* l = children; l; l = l->next) gtk_widget_destroy(GTK_WIDGET(l->data));
  g_list_free(children);
}

FillContext context_for(const WindowRef& window, uint64_t owner, GtkAccelGroup* accelerators) {
  return FillContext{window->app, owner, window->label, accelerators,
                     gtk_widget_get_scale_factor(GTK_WIDGET(window->window))};
}

struct EventFree {
  void operator()(GdkEvent* e) const { gdk_event_free(e); }
};

}  // namespace

MenuView::~MenuView() {
  // At process end GTK may be gone already: leave the widgets to it.
  for (auto& p : popups_) p->menu.release();
}

void MenuView::set_window_menu(AppState& app, const WindowRef& window, MenuRef menu, uint64_t owner) {
  if (menu)
    window_menus_[window->view_id] = Assigned{std::move(menu), owner};
  else
    window_menus_.erase(window->view_id);
  sync_bar(app, window, false);
}

void MenuView::set_app_menu(AppState& app, MenuRef menu, uint64_t owner) {
  if (menu)
    app_menu_ = Assigned{std::move(menu), owner};
  else
    app_menu_.reset();
  for (const auto& w : app.all_windows()) sync_bar(app, w, false);
}

void MenuView::window_built(AppState& app, const WindowRef& window) { sync_bar(app, window, false); }

void MenuView::remove_bar(uint64_t view_id) {
  auto it = bars_.find(view_id);
  if (it == bars_.end()) return;
  auto window = it->second.window.lock();
  if (window && window->window) {
    gtk_window_remove_accel_group(window->window, it->second.accelerators.get());
    gtk_widget_destroy(it->second.widget);
  }
  bars_.erase(it);
}

void MenuView::sync_bar(AppState&, const WindowRef& window, bool rebuild) {
  if (!window->window || !window->content) {
    // The window is gone and its widgets with it.
    bars_.erase(window->view_id);
    window_menus_.erase(window->view_id);
    return;
  }
  std::optional<Assigned> wanted;
  if (auto own = window_menus_.find(window->view_id); own != window_menus_.end())
    wanted = own->second;
  else if (app_menu_)
    wanted = app_menu_;
  auto shown = bars_.find(window->view_id);
  if (shown != bars_.end() && !rebuild && wanted && shown->second.shown.menu == wanted->menu &&
      shown->second.shown.owner == wanted->owner)
    return;
  remove_bar(window->view_id);
  if (!wanted) return;
  Bar bar;
  bar.window = window;
  bar.shown = *wanted;
  bar.accelerators = base::GRefPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
  bar.widget = gtk_menu_bar_new();
  fill(GTK_MENU_SHELL(bar.widget), *wanted->menu, context_for(window, wanted->owner, bar.accelerators.get()));
  gtk_window_add_accel_group(window->window, bar.accelerators.get());
  gtk_box_pack_start(window->content, bar.widget, FALSE, FALSE, 0);
  gtk_box_reorder_child(window->content, bar.widget, 0);
  gtk_widget_show_all(bar.widget);
  bars_.emplace(window->view_id, std::move(bar));
}

void MenuView::popup(AppState&, const WindowRef& window, const MenuRef& menu, uint64_t owner, std::optional<Point> at) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->window));
  auto p = std::make_unique<Popup>();
  p->window = window;
  p->shown = Assigned{menu, owner};
  p->menu = base::GRefPtr<GtkWidget>::retain(gtk_menu_new());  // its own popup window holds the first reference
  GtkMenu* gtk_menu = GTK_MENU(p->menu.get());
  fill(GTK_MENU_SHELL(gtk_menu), *menu, context_for(window, owner, nullptr));
  gtk_menu_attach_to_widget(gtk_menu, GTK_WIDGET(window->window), nullptr);
  g_signal_connect(gtk_menu, "deactivate", G_CALLBACK(&MenuView::on_popup_deactivated), p.get());

  // Called from a page, not from an input event: GTK needs an event to take its grab with.
  std::unique_ptr<GdkEvent, EventFree> trigger(gdk_event_new(GDK_BUTTON_PRESS));
  trigger->button.window = GDK_WINDOW(g_object_ref(gdk_window));
  trigger->button.send_event = TRUE;
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.button = 3;
  gdk_event_set_device(trigger.get(), gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk_window))));
  if (at) {
    int scale = gdk_window_get_scale_factor(gdk_window);
    GdkRectangle anchor{at->x / scale, at->y / scale, 1, 1};
    gtk_menu_popup_at_rect(gtk_menu, gdk_window, &anchor, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger.get());
  } else {
    gtk_menu_popup_at_pointer(gtk_menu, trigger.get());
  }
  popups_.push_back(std::move(p));
}

void MenuView::on_popup_deactivated(GtkMenuShell*, gpointer data) {
  auto* popup = static_cast<Popup*>(data);
  popup->closed = true;
  auto window = popup->window.lock();
  auto app = window ? window->app.lock() : nullptr;
  if (!app) return;
  // The chosen item is activated after the menu is deactivated: take the menu down afterwards.
  app->post([weak = std::weak_ptr<AppState>(app)] {
    auto app = weak.lock();
    if (!app) return;
    auto& popups = core_state(*app).menus.popups_;
    for (auto it = popups.begin(); it != popups.end();) {
      if ((*it)->closed) {
        core_state(*app).menus.close_popup(**it);
        it = popups.erase(it);
      } else {
        ++it;
      }
    }
  });
}

void MenuView::close_popup(Popup& popup) {
  GtkWidget* menu = popup.menu.get();
  if (!menu) return;
  g_signal_handlers_disconnect_by_data(menu, &popup);
  if (gtk_widget_get_visible(menu)) gtk_menu_popdown(GTK_MENU(menu));
  gtk_widget_destroy(menu);
  popup.menu = base::GRefPtr<GtkWidget>();
}

void MenuView::changed(AppState& app) {
  for (const auto& w : app.all_windows()) sync_bar(app, w, bars_.count(w->view_id) > 0);
  for (auto& p : popups_) {
    auto window = p->window.lock();
    if (p->closed || !p->menu || !window || !window->window) continue;
    clear(GTK_CONTAINER(p->menu.get()));
    fill(GTK_MENU_SHELL(p->menu.get()), *p->shown.menu, context_for(window, p->shown.owner, nullptr));
  }
}

void MenuView::forget_owner(AppState& app, uint64_t owner) {
  for (auto it = window_menus_.begin(); it != window_menus_.end();)
    it = it->second.owner == owner ? window_menus_.erase(it) : std::next(it);
  if (app_menu_ && app_menu_->owner == owner) app_menu_.reset();
  for (auto it = popups_.begin(); it != popups_.end();) {
    if ((*it)->shown.owner == owner) {
      close_popup(**it);
      it = popups_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& w : app.all_windows()) sync_bar(app, w, false);
  // Bars of windows no longer listed (the window being destroyed) go with their window.
  for (auto it = bars_.begin(); it != bars_.end();) {
    auto w = it->second.window.lock();
    it = (!w || !w->window) ? bars_.erase(it) : std::next(it);
  }
}

}  // namespace fw
