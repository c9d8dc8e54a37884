/*
 * Runs the avatar popup. InitWindow finds the controls and starts a detached thread that fetches
 * the personal information and posts it back as WM_MYINFO_LOADED. HandleCustomMessage unpacks that
 * payload into OnPersonInfo, which stores the record, tells the owner which avatar picture to use,
 * fills the labels and marks the popup loaded. Button clicks hide the popup and pass the request
 * to MyInfoHost. Losing focus or the pointer hides it unless the avatar button still reports
 * hover.
 */
#include "windows/my_info_dlg.h"

#include <thread>

#include "api/account_replies.h"
#include "download/avatar_cache.h"
#include "shell/log.h"
#include "shell/startup.h"
#include "win/message.h"
#include "win/window.h"

namespace {
// The personal information, fetched off the UI thread, back to the popup.
constexpr win::UINT WM_MYINFO_LOADED = 1083;
}  // namespace

MyInfoDlg::MyInfoDlg(MyInfoHost* host, std::function<bool()> hovered)
    : m_host(host), m_hovered(std::move(hovered)) {}

void MyInfoDlg::InitWindow() {
  m_lbNickName = m_pm.FindControlAs<dui::CLabelUI>("lbNickName");
  m_lbAccount = m_pm.FindControlAs<dui::CLabelUI>("lbAccount");
  m_btnExit = m_pm.FindControlAs<dui::CButtonUI>("btnExit");
  m_btnModify = m_pm.FindControlAs<dui::CButtonUI>("btnModifyPersonInfo");
  m_btnDownSet = m_pm.FindControlAs<dui::CButtonUI>("btnDownSet");
  LogNormal("ParseGetPersonInfo");
  // The request runs on its own thread; the rest of the start follows its reply.
  const win::HWND self = m_hWnd;
  // Only the window handle is captured, not this, so the thread touches no popup state. The record
  // reaches the UI thread inside the message payload.
  std::thread([self] {
    UserInfo user;
    ParseGetPersonInfo(user);
    win::PostMessage(self, WM_MYINFO_LOADED, 0, 0, win::MakePayload(std::move(user)));
  }).detach();
}

void MyInfoDlg::OnPersonInfo(UserInfo user) {
  m_user = std::move(user);
  LogNormal("DownloadHeaderIcon");
  const win::HWND owner = win::GetParent(m_hWnd);
  // An empty path means no cached picture, and the owner is told to fall back to the default one.
  const std::string path = GetCachedAvatarPath(owner, m_user.avatar);
  if (!path.empty())
    win::PostMessage(owner, WM_MAINDLG_AVATAR, 0, 0, win::MakePayload(path));
  else
    win::PostMessage(owner, WM_MAINDLG_AVATAR_DEFAULT, 0, 0);
  SetNickName(m_user.nickname);
  m_bLoaded = true;
  LogNormal("MyInfoDlg::InitWindow end");
}

void MyInfoDlg::SetNickName(const std::string& nickname) {
  if (!m_lbNickName || !m_lbAccount) return;
  m_lbNickName->SetText(nickname);
  m_lbNickName->SetToolTip(nickname);
  m_lbNickName->ApplyAttributeList("endellipsis=\"true\"");
  // When the nickname equals the mobile, the account line is cleared so the same text is not shown
  // twice.
  if (nickname != m_user.mobile) {
    m_lbAccount->SetText(m_user.mobile);
    m_lbAccount->SetToolTip(nickname);
    m_lbAccount->ApplyAttributeList("endellipsis=\"true\"");
  } else {
    m_lbAccount->SetText("");
    m_lbAccount->SetToolTip("");
  }
}

void MyInfoDlg::HideUnlessHovered() {
  if (m_hovered && m_hovered()) return;
  ShowWindow(false);
}

win::LRESULT MyInfoDlg::HandleCustomMessage(win::UINT uMsg, win::WPARAM, win::LPARAM, bool& handled) {
  handled = false;
  if (uMsg != WM_MYINFO_LOADED) return 0;
  handled = true;
  // A missing payload, or one of another type, leaves the popup unloaded and m_bLoaded false.
  if (win::Message* msg = GetCurrentMessage())
    if (UserInfo* user = win::PayloadAs<UserInfo>(msg->payload)) OnPersonInfo(std::move(*user));
  return 0;
}

win::LRESULT MyInfoDlg::OnKillFocus(win::UINT, win::WPARAM, win::LPARAM, bool& handled) {
  handled = false;
  HideUnlessHovered();
  return 0;
}

win::LRESULT MyInfoDlg::OnMouseLeave(win::UINT, win::WPARAM, win::LPARAM, bool& handled) {
  handled = false;
  HideUnlessHovered();
  return 0;
}

void MyInfoDlg::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == "click" && msg.pSender) {
    const std::string& name = msg.pSender->GetName();
    if (name == "btnExit") {
      ShowWindow(false);
      if (m_host) m_host->Logout();
      return;
    }
    if (name == "btnModifyPersonInfo") {
      ShowWindow(false);
      if (m_host) m_host->ShowPersonInfoPanel(UserInfo(m_user));
      return;
    }
    if (name == "btnDownSet") {
      ShowWindow(false);
      if (m_host) m_host->ShowDownSetPanel();
      return;
    }
  }
  WindowImplBase::Notify(msg);
}
