// MyInfoDlg: the small popup under the title-bar avatar with the nickname, the account
// and the buttons for logout, the personal-information panel and the download settings.
// It reaches the main window only through MyInfoHost.
#pragma once

#include <functional>
#include <string>

#include "api/user_info.h"
#include "dui/button.h"
#include "dui/label.h"
#include "dui/window_impl_base.h"

// What the popup asks of the main window; the main window implements it.
class MyInfoHost {
 public:
  virtual ~MyInfoHost() = default;
  // "btnExit": close the main window without ending the program, then the login screen.
  virtual void Logout() = 0;
  virtual void ShowPersonInfoPanel(const UserInfo& user) = 0;
  virtual void ShowDownSetPanel() = 0;
};

// Used on the UI thread only. Owned by its MoveMyInfoButton.
class MyInfoDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "myInfoDlgClass";

  // host may be null (nothing happens on the buttons); hovered tells whether the
  // avatar button still holds the pointer (then the popup stays).
  MyInfoDlg(MyInfoHost* host, std::function<bool()> hovered);

  // The label rule with this nickname and the record's mobile.
  void SetNickName(const std::string& nickname);
  const UserInfo& GetUserInfo() const { return m_user; }
  // True once the personal information has been asked for and handled.
  bool IsLoaded() const { return m_bLoaded; }

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  win::WindowType GetWindowType() const override { return win::WindowType::DropdownMenu; }
  std::string GetSkinFile() override { return "my_info.xml"; }
  std::string GetSkinFolder() override { return ""; }
  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnKillFocus(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnMouseLeave(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;

 private:
  void OnPersonInfo(UserInfo user);
  void HideUnlessHovered();

  MyInfoHost* m_host;
  std::function<bool()> m_hovered;
  UserInfo m_user;
  bool m_bLoaded = false;
  dui::CLabelUI* m_lbNickName = nullptr;
  dui::CLabelUI* m_lbAccount = nullptr;
  dui::CButtonUI* m_btnExit = nullptr;
  dui::CButtonUI* m_btnModify = nullptr;
  dui::CButtonUI* m_btnDownSet = nullptr;
};

// The avatar messages the popup posts to its owner (the main window).
inline constexpr win::UINT WM_MAINDLG_AVATAR = 1036;          // payload: the picture path (std::string)
inline constexpr win::UINT WM_MAINDLG_AVATAR_DEFAULT = 1072;  // no cached picture: the default one
