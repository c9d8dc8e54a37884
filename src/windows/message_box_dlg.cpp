#include "windows/message_box_dlg.h"

#include "shell/log.h"
#include "win/window.h"
#include "windows/window_ids.h"

void MessageBoxDlg::InitWindow() {
  m_lbTip = m_pm.FindControlAs<dui::CLabelUI>("lbTip");
  if (!m_lbTip) LogError("MessageBoxDlg::InitWindow lbTip not found in message_box_dlg.xml");
  win::SetTimer(m_hWnd, TIMER_TIP_CLOSE, 1000);
}

void MessageBoxDlg::SetTip(const std::string& text) {
  if (m_lbTip) m_lbTip->SetText(text);
}

win::RECT MessageBoxDlg::PlaceOver(const win::RECT& owner) {
  // Integer division as the layout was specified; an owner narrower than the tip
  // puts the tip's left edge before the owner's.
  int width = owner.right - owner.left;
  int x = owner.left + (width - kWidth) / 2;
  int y = owner.top + kTopOffset;
  return win::RECT{x, y, x + kWidth, y + kHeight};
}

win::LRESULT MessageBoxDlg::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  if (uMsg == win::WM_TIMER && wParam == TIMER_TIP_CLOSE) {
    win::KillTimer(m_hWnd, TIMER_TIP_CLOSE);
    SendMessage(win::WM_CLOSE);
    return 0;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void MessageBoxDlg::OnFinalMessage(win::HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

namespace {
win::HWND OpenTip(win::HWND owner, const win::RECT& over, const std::string& text) {
  auto* tip = new MessageBoxDlg;
  // Topmost: the windows shown after it (the login screen after an expired login)
  // must not cover its second.
  win::HWND hwnd = tip->Create(owner, "tip", win::WS_OVERLAPPEDWINDOW, win::WS_EX_TOPMOST);
  if (!hwnd) {
    // Not deleted here: a window that failed during creation may already have run
    // OnFinalMessage, which deletes the object.
    LogError("ShowTip: the tip window cannot be created");
    return nullptr;
  }
  tip->SetTip(text);
  win::RECT at = MessageBoxDlg::PlaceOver(over);
  win::MoveWindow(hwnd, at.left, at.top, MessageBoxDlg::kWidth, MessageBoxDlg::kHeight, false);
  tip->ShowWindow(true, true);
  return hwnd;
}
}  // namespace

win::RECT TipAreaOf(win::HWND owner) {
  win::RECT area{};
  if (!owner || !win::IsWindowVisible(owner) || !win::GetWindowRect(owner, &area)) win::GetWorkArea(nullptr, &area);
  return area;
}

win::HWND ShowTip(win::HWND owner, const std::string& text) { return OpenTip(owner, TipAreaOf(owner), text); }

win::HWND ShowTipOver(const win::RECT& area, const std::string& text) { return OpenTip(nullptr, area, text); }
