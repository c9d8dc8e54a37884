// The tip: a small notice shown over a window for one second, then closed and
// deleted. Several may be shown at once. Used on the UI thread only.
#pragma once

#include <string>

#include "dui/label.h"
#include "dui/window_impl_base.h"

class MessageBoxDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "MessageBoxDlgClass";
  static constexpr int kWidth = 144;
  static constexpr int kHeight = 32;
  // Distance of the tip's top from the owner's top.
  static constexpr int kTopOffset = 553;

  void SetTip(const std::string& text);
  // Where a tip goes over an owner rectangle (screen coordinates).
  static win::RECT PlaceOver(const win::RECT& owner);

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  win::WindowType GetWindowType() const override { return win::WindowType::Notification; }
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  void OnFinalMessage(win::HWND hWnd) override;
  void InitWindow() override;
  std::string GetSkinFile() override { return "message_box_dlg.xml"; }
  std::string GetSkinFolder() override { return ""; }
  void Notify(dui::TNotifyUI&) override {}

 private:
  dui::CLabelUI* m_lbTip = nullptr;
};

// Shows text over owner for one second. Returns the tip's window (gone after the second).
win::HWND ShowTip(win::HWND owner, const std::string& text);
// The area a tip over owner is placed in: the owner's rectangle while it is on the
// screen, else the work area (a window whose start-up failed before it was placed).
win::RECT TipAreaOf(win::HWND owner);
// The same tip placed over an area but owned by no window, for a window that is
// closing (an owned tip would go with it before it could be read).
win::HWND ShowTipOver(const win::RECT& area, const std::string& text);
