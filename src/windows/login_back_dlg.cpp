/*
 * Runs the login background window. It creates the centre panel, the login form (owned by the
 * panel's window) and the title shadow as popup windows, and keeps them placed over itself while
 * it moves or resizes. On WM_LOGIN_DONE it hides them all and calls the registered main-window
 * opener. gSpLoginBackDlg holds the one window that CreateLoginBackDlg makes; ReturnToLoginScreen
 * shows it and its children again. Its final message resets the children and posts the quit
 * message.
 */
#include "windows/login_back_dlg.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "shell/files.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/startup.h"
#include "win/message.h"
#include "win/window.h"
#include "windows/head_ui.h"
#include "windows/login_dlg.h"
#include "windows/login_ids.h"
#include "windows/login_mid_dlg.h"
#include "windows/title_shadow_dlg.h"

std::unique_ptr<LoginBackDlg> gSpLoginBackDlg;

namespace {

// A function-local static, so the opener exists before the first SetMainWindowOpener call.
LoginBackDlg::MainWindowOpener& Opener() {
  static LoginBackDlg::MainWindowOpener opener;
  return opener;
}

constexpr int kMidWidth = 820;
constexpr int kMidHeight = 420;
constexpr int kFormWidth = 360;
constexpr int kFormHeight = 420;
// The form sits 230 pixels right of centre over the 820-pixel panel. In a 1366-wide window the
// panel spans 273–1093 and the form (1366 − 360) / 2 + 230 = 733 to 1093, so their right edges
// meet.
constexpr int kFormOffset = 230;
// The title shadow shows only its lowest band, a soft edge under the title bar; the
// rest of the strip lets the background's title bar through.
constexpr int kShadowBand = 8;

// Only an existing regular file counts; an empty path or a directory gives false.
bool IsFile(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A work area smaller than the window (a 1280 × 800 screen) shrinks it to fit, so the
// title bar's buttons at its right edge stay on screen; centring alone would only
// push the window to the area's left edge.
void FitIntoWorkArea(win::HWND hwnd) {
  win::RECT area{}, rc{};
  if (!win::GetWorkArea(hwnd, &area) || !win::GetWindowRect(hwnd, &rc)) return;
  // E.g. a 1366 × 768 window on a 1280 × 760 work area becomes 1280 × 760; it is moved only when a
  // side changed, keeping its top-left corner.
  const int width = std::min<int>(rc.right - rc.left, area.right - area.left);
  const int height = std::min<int>(rc.bottom - rc.top, area.bottom - area.top);
  if (width != rc.right - rc.left || height != rc.bottom - rc.top) win::MoveWindow(hwnd, rc.left, rc.top, width, height);
}

template <class Dlg>
std::unique_ptr<Dlg> CreateChild(win::HWND owner) {
  auto dlg = std::make_unique<Dlg>();
  if (!dlg->Create(owner, QALM_DLG_NAME, win::WS_POPUP, 0, 0, 0, 0, 0)) {
    LogError(std::string("LoginBackDlg cannot create ") + Dlg::kClassName);
    return nullptr;
  }
  dlg->ShowWindow(true, false);
  return dlg;
}

}  // namespace

void LoginBackDlg::SetMainWindowOpener(MainWindowOpener opener) { Opener() = std::move(opener); }

LoginBackDlg::LoginBackDlg() = default;

LoginBackDlg::~LoginBackDlg() {
  // Children first: the form belongs to the centre panel.
  m_login.reset();
  m_mid.reset();
  m_shadow.reset();
}

std::unique_ptr<dui::CControlUI> LoginBackDlg::CreateControl(const std::string& className) {
  // A skin control named "HeadIcon", in any letter case, becomes a CHeadUI; every other name goes
  // to the base.
  if (strcasecmp(className.c_str(), "HeadIcon") == 0) return std::make_unique<CHeadUI>();
  return WindowImplBase::CreateControl(className);
}

void LoginBackDlg::InitWindow() {
  m_btnClose = m_pm.FindControlAs<dui::CButtonUI>("closebtn");
  m_btnMin = m_pm.FindControlAs<dui::CButtonUI>("minbtn");
  m_btnMax = m_pm.FindControlAs<dui::CButtonUI>("maxbtn");
  m_btnRestore = m_pm.FindControlAs<dui::CButtonUI>("restorebtn");
  m_head = m_pm.FindControlAs<CHeadUI>("HeadIcon");

  // Each child is made only if absent. The form needs the panel's window as owner, so it is not
  // created when the panel failed.
  if (!m_mid) m_mid = CreateChild<LoginMidDlg>(m_hWnd);
  if (!m_login && m_mid) m_login = CreateChild<LoginDlg>(m_mid->GetHWND());
  if (!m_shadow) m_shadow = CreateChild<TitleShadowDlg>(m_hWnd);

  // The avatar of the account in the form, else the shipped default picture.
  const std::string account = m_login ? m_login->GetAccountText() : std::string();
  // An empty account or a lookup that is not a regular file falls back to the default picture.
  std::string avatar = account.empty() ? std::string() : FindFirstFileIn(GetAvatarDir(account));
  if (!IsFile(avatar)) avatar = GetExeFolder() + "htmllocal/header_def.png";
  SetHeadImage(m_head, avatar);

  PlaceLoginWindows();
}

void LoginBackDlg::PlaceChildren(const win::RECT& rc) {
  const int w = rc.right - rc.left;
  const int h = rc.bottom - rc.top;
  // Centres the panel, e.g. a 1366 × 768 window at 0, 0 puts it at (273, 174).
  if (m_mid)
    win::MoveWindow(m_mid->GetHWND(), rc.left + (w - kMidWidth) / 2, rc.top + (h - kMidHeight) / 2, kMidWidth,
                    kMidHeight);
  if (m_login)
    win::MoveWindow(m_login->GetHWND(), rc.left + (w - kFormWidth) / 2 + kFormOffset,
                    rc.top + (h - kFormHeight) / 2, kFormWidth, kFormHeight);
  if (m_shadow) {
    win::MoveWindow(m_shadow->GetHWND(), rc.left, rc.top, w, TitleShadowDlg::kHeight);
    // The region is in the shadow window's own coordinates, so only its bottom kShadowBand rows
    // are drawn.
    const win::RECT band{0, TitleShadowDlg::kHeight - kShadowBand, w, TitleShadowDlg::kHeight};
    win::SetWindowRgn(m_shadow->GetHWND(), &band);
  }
}

void LoginBackDlg::PlaceLoginWindows() {
  win::RECT rc{};
  if (win::GetWindowRect(m_hWnd, &rc)) PlaceChildren(rc);
}

void LoginBackDlg::ShowLoginWindows(bool show) {
  if (m_mid) m_mid->ShowWindow(show, false);
  if (m_login) {
    // The busy animation is hidden on both show and hide; only the form takes focus when shown.
    m_login->ShowBusy(false);
    m_login->ShowWindow(show, show);
  }
  if (m_shadow) m_shadow->ShowWindow(show, false);
  // Re-placed on show so the children match the background's current rectangle.
  if (show) PlaceLoginWindows();
}

void LoginBackDlg::OnLoginDone() {
  // Everything is hidden before the opener runs, so the login windows stay hidden whatever it
  // returns.
  if (m_login) m_login->ClearErrorTip();
  ShowWindow(false);
  ShowLoginWindows(false);
  const MainWindowOpener& opener = Opener();
  if (!opener) {
    LogError("LoginBackDlg WM_LOGIN_DONE: no main window to open");
    return;
  }
  if (!opener()) LogError("LoginBackDlg WM_LOGIN_DONE: the main window did not open");
}

void LoginBackDlg::Notify(dui::TNotifyUI& msg) {
  // Only clicks are handled here; maximize and restore also swap which of the two buttons is
  // visible.
  if (msg.sType == "click" && msg.pSender) {
    const std::string& name = msg.pSender->GetName();
    if (name == "closebtn") {
      PostMessage(win::WM_CLOSE);
      return;
    }
    if (name == "minbtn") {
      SendMessage(win::WM_SYSCOMMAND, win::SC_MINIMIZE);
      return;
    }
    if (name == "maxbtn") {
      SendMessage(win::WM_SYSCOMMAND, win::SC_MAXIMIZE);
      if (m_btnMax) m_btnMax->SetVisible(false);
      if (m_btnRestore) m_btnRestore->SetVisible(true);
      return;
    }
    if (name == "restorebtn") {
      SendMessage(win::WM_SYSCOMMAND, win::SC_RESTORE);
      if (m_btnRestore) m_btnRestore->SetVisible(false);
      if (m_btnMax) m_btnMax->SetVisible(true);
      return;
    }
  }
  WindowImplBase::Notify(msg);
}

win::LRESULT LoginBackDlg::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  // During a drag lParam points to the proposed rectangle, so the children follow it; returning 0
  // skips the base.
  if (uMsg == win::WM_MOVING && lParam) {
    PlaceChildren(*reinterpret_cast<const win::RECT*>(lParam));
    return 0;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

win::LRESULT LoginBackDlg::HandleCustomMessage(win::UINT uMsg, win::WPARAM, win::LPARAM, bool& handled) {
  if (uMsg == WM_LOGIN_DONE) {
    handled = true;
    OnLoginDone();
    return 0;
  }
  handled = false;
  return 0;
}

win::LRESULT LoginBackDlg::OnSize(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  PlaceLoginWindows();
  return WindowImplBase::OnSize(uMsg, wParam, lParam, handled);
}

win::LRESULT LoginBackDlg::OnSysCommand(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // The system close command becomes a posted WM_CLOSE, the same path the close button takes.
  if (wParam == win::SC_CLOSE) {
    handled = true;
    PostMessage(win::WM_CLOSE);
    return 0;
  }
  return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, handled);
}

void LoginBackDlg::OnFinalMessage(win::HWND hWnd) {
  // The children are reset after the base's final handling, then the quit message ends the message
  // loop; gSpLoginBackDlg is not reset here.
  WindowImplBase::OnFinalMessage(hWnd);
  m_login.reset();
  m_mid.reset();
  m_shadow.reset();
  // The end of the login background window is the end of the run.
  win::PostQuitMessage(0);
}

bool CreateLoginBackDlg() {
  auto dlg = std::make_unique<LoginBackDlg>();
  // Made at 0, 0 in the fixed 1366 × 768 size, then fitted to the work area, centred and shown;
  // the children are placed last, for the final rectangle.
  if (!dlg->Create(nullptr, QALM_DLG_NAME, win::WS_OVERLAPPEDWINDOW, 0, 0, 0, LoginBackDlg::kWidth,
                   LoginBackDlg::kHeight)) {
    LogError("LoginBackDlg Create false");
    return false;
  }
  // Ownership moves to the global only after Create succeeds; on failure the dialog is destroyed
  // when dlg goes out of scope.
  gSpLoginBackDlg = std::move(dlg);
  LogNormal("*************after gSpLoginBackDlg Create*************");
  FitIntoWorkArea(gSpLoginBackDlg->GetHWND());
  gSpLoginBackDlg->CenterWindow();
  gSpLoginBackDlg->ShowWindow(true, true);
  gSpLoginBackDlg->PlaceLoginWindows();
  return true;
}

void ReturnToLoginScreen() {
  // Does nothing when CreateLoginBackDlg never succeeded.
  if (!gSpLoginBackDlg) return;
  gSpLoginBackDlg->ShowWindow(true, true);
  gSpLoginBackDlg->ShowLoginWindows(true);
}
