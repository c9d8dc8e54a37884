/*
 * Looks up the version label in the skin and sets it to VersionLine(), logging if the label is
 * missing, then calls DropTopmostLater. It routes timer and custom messages to the topmost-drop
 * helpers before the base class sees them. The object deletes itself after its final message.
 */
#include "windows/about_dlg.h"

#include "shell/log.h"
#include "shell/sysinfo.h"
#include "windows/topmost_drop.h"

std::string AboutDlg::VersionLine() { return std::string("岚禾网校") + ":" + GetFileVersionText() + "版本"; }

void AboutDlg::InitWindow() {
  m_lbVersion = m_pm.FindControlAs<dui::CLabelUI>("lbVersion");
  if (m_lbVersion)
    m_lbVersion->SetText(VersionLine());
  else
    LogError("AboutDlg::InitWindow lbVersion not found in about_dlg.xml");
  DropTopmostLater(m_hWnd);
}

win::LRESULT AboutDlg::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  if (OnDropTopmostTimer(m_hWnd, uMsg, wParam)) return 0;
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

win::LRESULT AboutDlg::HandleCustomMessage(win::UINT uMsg, win::WPARAM, win::LPARAM, bool& handled) {
  // handled is true only when OnDropTopmostRequest took the message, so any other custom message
  // goes on to the base class.
  handled = OnDropTopmostRequest(m_hWnd, uMsg);
  return 0;
}

void AboutDlg::OnFinalMessage(win::HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  // The base class runs first on a live object; a dialog created on the stack or reused after
  // closing would break here.
  delete this;
}
