// The indicator needs a menu to be clickable at all; its two entries stand for the
// left click (show or hide the window) and the right click (the program's own menu).
#include "dui/tray_icon.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>

#include "dui/paint_manager.h"
#include "win/diag.h"
#include "win/message.h"

namespace dui {
namespace {

constexpr const char* kFallbackIcon = "applications-education";

// self is the CTrayIcon given when the handler was connected.
void OnShowActivated(GtkMenuItem*, gpointer self) {
  static_cast<CTrayIcon*>(self)->DeliverClick(win::WM_LBUTTONUP);
}

void OnMenuActivated(GtkMenuItem*, gpointer self) {
  static_cast<CTrayIcon*>(self)->DeliverClick(win::WM_RBUTTONUP);
}

}  // namespace

CTrayIcon::CTrayIcon() = default;

CTrayIcon::~CTrayIcon() { DeleteTrayIcon(); }

std::string CTrayIcon::IconFileForResource(int iconResource) {
  // Example: resource 3 gives "icon3.png".
  return "icon" + std::to_string(iconResource) + ".png";
}

std::string CTrayIcon::ResolveIcon(const std::string& iconFile) {
  namespace fs = std::filesystem;
  // Returns the absolute picture path, or an empty string when the name is empty or the file is
  // missing or not a regular file.
  if (iconFile.empty()) return {};
  fs::path p(iconFile);
  if (p.is_relative()) p = fs::path(CPaintManagerUI::GetResourcePath()) / p;
  // The error_code overload makes a filesystem error read as "not a file" instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(p, ec) ? p.string() : std::string();
}

bool CTrayIcon::CreateTrayIcon(win::HWND receiver, int iconResource, const std::string& toolTip,
                               win::UINT callbackMessage) {
  return CreateTrayIcon(receiver, IconFileForResource(iconResource), toolTip, callbackMessage);
}

bool CTrayIcon::CreateTrayIcon(win::HWND receiver, const std::string& iconFile,
                               const std::string& toolTip, win::UINT callbackMessage) {
  // Creating again first releases the previous indicator and menu.
  DeleteTrayIcon();
  receiver_ = receiver;
  message_ = callbackMessage;
  toolTip_ = toolTip;

  std::string icon = ResolveIcon(iconFile);
  if (icon.empty()) {
    win::Diag(win::DiagLevel::Error, "CTrayIcon: icon \"" + iconFile + "\" not found, using the theme icon");
  }
  // The indicator takes an icon name plus a theme folder: split the picture's path.
  std::filesystem::path iconPath(icon);
  // Example: "/res/icon3.png" gives folder "/res" and name "icon3"; with no picture the folder
  // stays empty and the theme icon name is used.
  std::string folder = icon.empty() ? std::string() : iconPath.parent_path().string();
  std::string name = icon.empty() ? std::string(kFallbackIcon) : iconPath.stem().string();
  indicator_ = folder.empty()
                   ? app_indicator_new("qalm", name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
                   : app_indicator_new_with_path("qalm", name.c_str(),
                                                 APP_INDICATOR_CATEGORY_APPLICATION_STATUS, folder.c_str());
  if (!indicator_) {
    win::Diag(win::DiagLevel::Error, "CTrayIcon: the indicator cannot be created");
    // The receiver, message and tool tip are already stored when this fails.
    return false;
  }
  app_indicator_set_title(indicator_, toolTip_.c_str());

  menu_ = gtk_menu_new();
  // Taking the floating reference makes this object the menu's owner, which DeleteTrayIcon's
  // destroy and unref rely on.
  g_object_ref_sink(menu_);
  // The show entry is labelled with the tool tip, or a fixed label when that is empty.
  GtkWidget* show = gtk_menu_item_new_with_label(toolTip_.empty() ? "显示" : toolTip_.c_str());
  GtkWidget* more = gtk_menu_item_new_with_label("菜单");
  // Both handlers get this object as data, which is how DeleteTrayIcon finds them to disconnect.
  g_signal_connect(show, "activate", G_CALLBACK(OnShowActivated), this);
  g_signal_connect(more, "activate", G_CALLBACK(OnMenuActivated), this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), show);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), more);
  gtk_widget_show_all(menu_);
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  // A middle click on hosts that support it shows the window directly.
  app_indicator_set_secondary_activate_target(indicator_, show);
  // A new indicator is made active and counted as visible.
  SetShowIcon();
  return true;
}

void CTrayIcon::DeleteTrayIcon() {
  if (indicator_) {
    // The indicator is set passive before its reference is released.
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
    indicator_ = nullptr;
  }
  if (menu_) {
    // Handlers point at this object: cut them before the menu can outlive it.
    g_signal_handlers_disconnect_by_data(menu_, this);
    gtk_container_foreach(
        GTK_CONTAINER(menu_),
        [](GtkWidget* item, gpointer self) { g_signal_handlers_disconnect_by_data(item, self); }, this);
    gtk_widget_destroy(menu_);
    // Drops the reference taken by g_object_ref_sink at creation.
    g_object_unref(menu_);
    menu_ = nullptr;
  }
  // Cleared even when nothing was created, so IsVisible reads false after any delete.
  visible_ = false;
}

void CTrayIcon::SetTooltipText(const std::string& text) {
  // The text is stored even with no indicator and becomes the title at the next creation.
  toolTip_ = text;
  if (indicator_) app_indicator_set_title(indicator_, text.c_str());
}

void CTrayIcon::SetShowIcon() {
  if (!indicator_) return;
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  visible_ = true;
}

void CTrayIcon::SetHideIcon() {
  if (!indicator_) return;
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
  visible_ = false;
}

bool CTrayIcon::DeliverClick(win::UINT mouseMessage) const {
  // Without a receiver or with callback message 0 nothing is posted and the result is false.
  if (!receiver_ || !message_) return false;
  // wParam is 0 and lParam names the mouse message, as the header describes; the result is whether
  // the post succeeded.
  return win::PostMessage(receiver_, message_, 0, static_cast<win::LPARAM>(mouseMessage));
}

}  // namespace dui
