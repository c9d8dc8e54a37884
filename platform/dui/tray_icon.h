// Notification-area icon: a StatusNotifierItem (through libayatana-appindicator3) whose
// activations reach a window as its callback message, lParam = WM_LBUTTONUP for "show"
// and WM_RBUTTONUP for "menu". Without a tray host (as under Xvfb) it is created all the
// same and simply never clicked. Used on the UI thread only.
#pragma once

#include <string>

#include "win/types.h"

struct _AppIndicator;
struct _GtkWidget;

namespace dui {

class CTrayIcon {
 public:
  CTrayIcon();
  ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Shows the icon. iconFile is a picture (absolute, or relative to the toolkit's resource
  // path); when it cannot be found the theme icon "applications-education" stands in.
  // Returns false only when the icon object cannot be made at all.
  bool CreateTrayIcon(win::HWND receiver, const std::string& iconFile, const std::string& toolTip,
                      win::UINT callbackMessage);
  // The program's numbered icon resources map to "icon<N>.png" in the resource path.
  bool CreateTrayIcon(win::HWND receiver, int iconResource, const std::string& toolTip,
                      win::UINT callbackMessage);
  void DeleteTrayIcon();

  void SetTooltipText(const std::string& text);
  const std::string& GetTooltipText() const { return toolTip_; }
  void SetShowIcon();
  void SetHideIcon();
  bool IsVisible() const { return visible_; }
  bool IsCreated() const { return indicator_ != nullptr; }

  // Posts the callback message as a click of the given kind (WM_LBUTTONUP or
  // WM_RBUTTONUP) would. The indicator's menu entries come through here.
  bool DeliverClick(win::UINT mouseMessage) const;

  static std::string IconFileForResource(int iconResource);
  // The indicator's menu: "show" then "menu" entries (null before creation).
  _GtkWidget* GetMenuWidget() const { return menu_; }

 private:
  static std::string ResolveIcon(const std::string& iconFile);

  _AppIndicator* indicator_ = nullptr;
  _GtkWidget* menu_ = nullptr;
  win::HWND receiver_ = nullptr;
  win::UINT message_ = 0;
  std::string toolTip_;
  bool visible_ = false;
};

}  // namespace dui
