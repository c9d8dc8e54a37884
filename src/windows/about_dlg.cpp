#include "windows/about_dlg.h"

#include "shell/log.h"
#include "shell/sysinfo.h"
#include "win/window.h"
#include "windows/window_ids.h"

std::string AboutDlg::VersionLine() { return std::string("岚禾网校") + ":" + GetFileVersionText() + "版本"; }

void AboutDlg::InitWindow() {
  m_lbVersion = dynamic_cast<dui::CLabelUI*>(m_pm.FindControl("lbVersion"));
  if (m_lbVersion)
    m_lbVersion->SetText(VersionLine());
  else
    LogError("AboutDlg::InitWindow lbVersion not found in about_dlg.xml");
  win::SetTimer(m_hWnd, TIMER_DROP_TOPMOST, 200);
}

win::LRESULT AboutDlg::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  if (uMsg == win::WM_TIMER && wParam == TIMER_DROP_TOPMOST) {
    win::KillTimer(m_hWnd, TIMER_DROP_TOPMOST);
    win::SetWindowPos(m_hWnd, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    return 0;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

win::LRESULT AboutDlg::HandleCustomMessage(win::UINT uMsg, win::WPARAM, win::LPARAM, bool& handled) {
  if (uMsg == WM_DROP_TOPMOST_LATER) {
    handled = true;
    win::SetTimer(m_hWnd, TIMER_DROP_TOPMOST, 200);
    return 0;
  }
  handled = false;
  return 0;
}

void AboutDlg::OnFinalMessage(win::HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}
