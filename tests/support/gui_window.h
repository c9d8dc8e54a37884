// A skin window for GUI tests: built from skin text, placed at a known screen point,
// recording every notification as "type:name".
#pragma once

#include <string>
#include <vector>

#include "dui/window_impl_base.h"

namespace guitest {

class SkinWindow : public dui::WindowImplBase {
 public:
  explicit SkinWindow(std::string skin) : skin_(std::move(skin)) {}

  // Creates and shows the window at (x, y) screen pixels, then lets it paint.
  bool Open(int x = 100, int y = 100, win::UINT style = win::WS_POPUP);
  // Screen point at the centre of a named control (or at an offset from its left/top).
  win::POINT CenterOf(const std::string& name) const;
  win::POINT PointIn(const std::string& name, int dx, int dy) const;
  dui::CControlUI* Find(const std::string& name) { return m_pm.FindControl(name); }
  template <class T>
  T* As(const std::string& name) {
    return dynamic_cast<T*>(m_pm.FindControl(name));
  }
  // Notifications seen so far, "type:senderName"; ignores "windowinit", "setfocus", "killfocus".
  std::vector<std::string> seen;
  std::vector<dui::TNotifyUI> raw;
  int Count(const std::string& entry) const;

  void Notify(dui::TNotifyUI& msg) override;

  // Program messages (WM_USER and up) received: id, lParam and a string payload if any.
  struct Custom {
    win::UINT id;
    win::LPARAM lParam;
    std::string text;
  };
  std::vector<Custom> custom;

 protected:
  std::string GetWindowClassName() const override { return "guiTestWndClass"; }
  std::string GetSkinFile() override { return skin_; }
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;

 private:
  std::string skin_;
};

// The screen point at the centre of a control of the window hwnd, once the window has
// laid the control out (a click aimed earlier would land beside it).
win::POINT ScreenCenter(win::HWND hwnd, const dui::CControlUI* control);

}  // namespace guitest
