// The player's title bar.
#include "player/video_title_dlg.h"

#include <cstdint>

#include "dui/render.h"
#include "player/player_window_messages.h"
#include "shell/log.h"
#include "shell/text.h"
#include "win/window.h"

// Controls are looked up by their skin names. SetLessonName runs again because a name set before
// the window existed was only stored, not shown. The flag is reset so that the max button starts
// in its maximise state.
void VideoTitleDlg::InitWindow() {
  LogNormal("VideoTitleDlg：初始化");
  m_lbVideoTitle = m_pm.FindControlAs<dui::CLabelUI>("lbVideoTitle");
  m_btnClose = m_pm.FindControlAs<dui::CButtonUI>("closebtn");
  m_btnMin = m_pm.FindControlAs<dui::CButtonUI>("minbtn");
  m_btnMax = m_pm.FindControlAs<dui::CButtonUI>("maxbtn");
  SetLessonName(m_sLessonName);
  m_bMaximiseNext = true;
}

// The name is always stored, but the label is updated only after InitWindow has found it. The
// narrow text is widened from the CP_ACP code page.
void VideoTitleDlg::SetLessonName(const std::string& name) {
  m_sLessonName = name;
  if (!m_lbVideoTitle) return;
  const std::string wide = MultiToWide(CP_ACP, name);
  m_lbVideoTitle->SetText(wide);
  m_lbVideoTitle->SetToolTip(wide);
}

// Posting rather than sending lets the player window act after this bar's click handling has
// returned. Nothing is posted when the bar has no parent.
void VideoTitleDlg::PostToOwner(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (win::HWND owner = win::GetParent(m_hWnd)) win::PostMessage(owner, message, wParam, lParam);
}

void VideoTitleDlg::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == dui::kNotifyClick && msg.pSender) {
    // The buttons belong to the player window: the base's own handling of these names
    // (closing or resizing this bar) must not run.
    if (msg.pSender == m_btnClose) {
      PostToOwner(WM_PLAYER_CLOSE);
      return;
    }
    if (msg.pSender == m_btnMin) {
      PostToOwner(WM_PLAYER_MINIMIZE);
      return;
    }
    if (msg.pSender == m_btnMax) {
      // Each click flips the flag and swaps the icon and tool tip. Only InitWindow and this branch
      // change the flag, so it counts clicks and does not follow the player window's actual state.
      if (m_bMaximiseNext) {
        PostToOwner(WM_PLAYER_MAXIMIZE);
        m_btnMax->ApplyAttributeList("normalimage=\"icon_restore_white.png\"");
        m_btnMax->SetToolTip("向下还原");
        m_bMaximiseNext = false;
      } else {
        PostToOwner(WM_PLAYER_RESTORE);
        m_btnMax->ApplyAttributeList("normalimage=\"icon_max_white.png\"");
        m_btnMax->SetToolTip("最大化");
        m_bMaximiseNext = true;
      }
      return;
    }
  }
  WindowImplBase::Notify(msg);
}

// Any point outside the three visible buttons reports HTCAPTION, so pressing anywhere else on the
// bar starts a drag. The buttons keep the base hit test so they stay clickable.
win::LRESULT VideoTitleDlg::OnNcHitTest(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  win::POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
  win::ScreenToClient(m_hWnd, &pt);
  for (dui::CButtonUI* button : {m_btnMin, m_btnMax, m_btnClose}) {
    if (button && button->IsVisible() && dui::PtInRect(button->GetPos(), pt))
      return WindowImplBase::OnNcHitTest(uMsg, wParam, lParam, handled);
  }
  handled = true;
  return win::HTCAPTION;
}

win::LRESULT VideoTitleDlg::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  // During a drag, each WM_MOVING posts the proposed left and top so that the player can follow.
  // Left goes through intptr_t so a negative coordinate keeps its sign in WPARAM. The message
  // still reaches the base.
  if (uMsg == win::WM_MOVING) {
    if (const auto* rc = reinterpret_cast<const win::RECT*>(lParam)) {
      PostToOwner(WM_PLAYER_MOVE, static_cast<win::WPARAM>(static_cast<intptr_t>(rc->left)),
                  static_cast<win::LPARAM>(rc->top));
    }
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}
