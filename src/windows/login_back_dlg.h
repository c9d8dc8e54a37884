// LoginBackDlg: the full-size login background window, first window of the run and
// owner of the centre panel, the form and the title shadow. It stays (hidden) while
// the main window is open; closing it ends the program.
#pragma once

#include <functional>
#include <memory>

#include "dui/button.h"
#include "dui/window_impl_base.h"

class CHeadUI;
class LoginDlg;
class LoginMidDlg;
class TitleShadowDlg;

// Used on the UI thread only.
class LoginBackDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "loginBackDlgClass";
  static constexpr int kWidth = 1366;
  static constexpr int kHeight = 768;

  // Opens the main window on the hand-over (create it once, centre it, show it);
  // false when it could not be opened. Registered at start-up by whoever owns it.
  using MainWindowOpener = std::function<bool()>;
  static void SetMainWindowOpener(MainWindowOpener opener);

  LoginBackDlg();
  ~LoginBackDlg() override;

  // Shows or hides the centre panel, the form (busy animation hidden) and the title
  // shadow. Returning to the login screen shows this window first, then calls this.
  void ShowLoginWindows(bool show);

  // Puts the three children in place for the window's current rectangle.
  void PlaceLoginWindows();

  LoginDlg* GetLoginDlg() const { return m_login.get(); }
  LoginMidDlg* GetMidDlg() const { return m_mid.get(); }
  TitleShadowDlg* GetTitleShadowDlg() const { return m_shadow.get(); }
  CHeadUI* GetHeadIcon() const { return m_head; }

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  std::string GetSkinFile() override { return "login_back.xml"; }
  std::string GetSkinFolder() override { return ""; }
  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;
  std::unique_ptr<dui::CControlUI> CreateControl(const std::string& className) override;
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnSize(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnSysCommand(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  void OnFinalMessage(win::HWND hWnd) override;

 private:
  // The children's places for a background window at rc (screen pixels).
  void PlaceChildren(const win::RECT& rc);
  void OnLoginDone();

  dui::CButtonUI* m_btnClose = nullptr;
  dui::CButtonUI* m_btnMin = nullptr;
  dui::CButtonUI* m_btnMax = nullptr;
  dui::CButtonUI* m_btnRestore = nullptr;
  CHeadUI* m_head = nullptr;
  std::unique_ptr<LoginMidDlg> m_mid;
  std::unique_ptr<LoginDlg> m_login;
  std::unique_ptr<TitleShadowDlg> m_shadow;
};

// The login background window of the run; it ends the program when it is destroyed.
extern std::unique_ptr<LoginBackDlg> gSpLoginBackDlg;

// Creates gSpLoginBackDlg (1366 × 768 at 0, 0, WS_OVERLAPPEDWINDOW, titled with the
// product name), centres and shows it. False when the window could not be made.
bool CreateLoginBackDlg();

// The way back from the main window (logout, expired login): shows the background
// window, then the other login windows. Does nothing when there is none.
void ReturnToLoginScreen();
