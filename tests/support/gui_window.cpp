/*
 * Records what a test window receives and turns control names into screen points for synthetic
 * input. Open creates the window, sizes it to the skin's initial size, shows it and brings it to
 * the front, then clears the records so they hold only what the test causes. Notifications go into
 * seen and raw, and program messages into custom. PointIn and CenterOf convert a control's client
 * position to screen coordinates. ScreenCenter first waits until the control has been laid out.
 */
#include "gui_window.h"

#include <algorithm>

#include "gui_input.h"
#include "win/window.h"

namespace guitest {

bool SkinWindow::Open(int x, int y, win::UINT style) {
  // Created with zero size; the real size comes from the paint manager's initial size afterwards.
  if (!Create(nullptr, "gui test", style, 0, x, y, 0, 0)) return false;
  win::SIZE size = m_pm.GetInitSize();
  win::MoveWindow(m_hWnd, x, y, size.cx, size.cy, true);
  ShowWindow(true, true);
  Settle(std::chrono::milliseconds(250));
  win::SetForegroundWindow(m_hWnd);
  Settle(std::chrono::milliseconds(100));
  seen.clear();
  raw.clear();
  return true;
}

win::POINT SkinWindow::PointIn(const std::string& name, int dx, int dy) const {
  dui::CControlUI* c = m_pm.FindControl(name);
  win::POINT pt{0, 0};
  if (!c) return pt;
  pt.x = c->GetPos().left + dx;
  pt.y = c->GetPos().top + dy;
  win::ClientToScreen(m_hWnd, &pt);
  return pt;
}

win::POINT SkinWindow::CenterOf(const std::string& name) const {
  dui::CControlUI* c = m_pm.FindControl(name);
  // A missing control gives (0, 0), as PointIn does.
  if (!c) return {};
  return PointIn(name, c->GetWidth() / 2, c->GetHeight() / 2);
}

int SkinWindow::Count(const std::string& entry) const {
  return static_cast<int>(std::count(seen.begin(), seen.end(), entry));
}

void SkinWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType != dui::kNotifyWindowInit && msg.sType != dui::kNotifySetFocus && msg.sType != dui::kNotifyKillFocus) {
    seen.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : std::string("-")));
    raw.push_back(msg);
  }
  WindowImplBase::Notify(msg);
}

win::LRESULT SkinWindow::HandleCustomMessage(win::UINT uMsg, win::WPARAM, win::LPARAM lParam, bool& handled) {
  handled = false;
  // Messages below WM_USER stay unhandled so the base class processes them.
  if (uMsg < win::WM_USER) return 0;
  std::string text;
  if (win::Message* msg = GetCurrentMessage())
    if (auto* s = win::PayloadAs<std::string>(msg->payload)) text = *s;
  custom.push_back(Custom{uMsg, lParam, text});
  handled = true;
  return 0;
}

win::POINT ScreenCenter(win::HWND hwnd, const dui::CControlUI* control) {
  // Controls get their place when their window first paints; on a busy machine that can
  // come after the window shows.
  WaitFor([control] {
    const win::RECT& r = control->GetPos();
    return r.right > r.left && r.bottom > r.top;
  }, std::chrono::milliseconds(5000));
  win::RECT wr{};
  win::GetWindowRect(hwnd, &wr);
  const win::RECT& rc = control->GetPos();
  // Window rect origin plus the control's centre: a window at (100, 100) with a control spanning
  // 20..60 by 10..30 gives (140, 120).
  return win::POINT{wr.left + (rc.left + rc.right) / 2, wr.top + (rc.top + rc.bottom) / 2};
}

}  // namespace guitest
