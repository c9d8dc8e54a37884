// The handout viewer.
#include "windows/look_doc_dlg.h"

#include <webkit2/webkit2.h>

#include <strings.h>

#include <filesystem>

#include "browser/cef_native_control.h"
#include "dui/paint_manager.h"
#include "shell/log.h"
#include "web/browser.h"
#include "win/window.h"
#include "windows/doc_view_url.h"

namespace {

// The program's icon (resource 102) as drawn into the skin folder.
constexpr const char* kProgramIconFile = "program_icon_102.png";

// Set in InitWindow and cleared in OnFinalMessage only while it still points at the viewer being
// destroyed.
LookDocDlg* gCurrentViewer = nullptr;

// Keeps the title last set by SetTitle and is not cleared when the viewer closes, so
// OpenHandoutViewer also requires a window with that title to exist.
std::string& ViewerTitle() {
  static std::string title;
  return title;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The viewer's browser: the PDF reader page reads the local file it shows, which a
// page from a file URL may only do when the view allows it. Other handouts (HTML
// pages among them) keep that off.
class DocBrowserControl : public cef::CefNativeControl {
 public:
  using cef::CefNativeControl::CefNativeControl;

  // Applies the flag at once to a browser that already exists; if none exists yet, OnAfterCreated
  // applies the stored flag later.
  void AllowFileAccess(bool allow) {
    allow_ = allow;
    Apply(GetBrowser());
  }
  bool OnAfterCreated(web::BrowserPtr browser) override {
    Apply(browser);
    return cef::CefNativeControl::OnAfterCreated(browser);
  }

 private:
  // Does nothing without a browser or its widget; the widget is used as the WebKit web view whose
  // settings are changed.
  void Apply(const web::BrowserPtr& browser) const {
    if (!browser || !browser->GetWidget()) return;
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(browser->GetWidget()));
    webkit_settings_set_allow_file_access_from_file_urls(settings, allow_);
  }
  bool allow_ = false;
};

}  // namespace

LookDocDlg::LookDocDlg(std::string path) : m_path(std::move(path)) {}

LookDocDlg::~LookDocDlg() = default;

// Cuts at the last '/' (or, only when there is none, the last '\\'), then drops the last
// extension: "/a/b/notes.v2.pdf" gives "notes.v2", and a name without a dot is kept whole.
std::string LookDocDlg::TitleOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) slash = path.rfind('\\');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

const std::string& LookDocDlg::CurrentTitle() { return ViewerTitle(); }

LookDocDlg* LookDocDlg::Current() { return gCurrentViewer; }

// Only the skin's "cefcontrol" element, compared without case, is built here as the
// DocBrowserControl that LoadDocument casts m_browser to; every other class name gets null.
std::unique_ptr<dui::CControlUI> LookDocDlg::CreateControl(const std::string& className) {
  if (strcasecmp(className.c_str(), "cefcontrol") != 0) return nullptr;
  return std::make_unique<DocBrowserControl>(m_hWnd);
}

// Registered as the current viewer first, and the controls are found before LoadDocument and
// SetTitle, which need m_browser and m_lbTitle.
void LookDocDlg::InitWindow() {
  gCurrentViewer = this;
  m_btnClose = m_pm.FindControlAs<dui::CButtonUI>("closebtn");
  m_btnMin = m_pm.FindControlAs<dui::CButtonUI>("minbtn");
  m_btnMax = m_pm.FindControlAs<dui::CButtonUI>("maxbtn");
  m_btnRestore = m_pm.FindControlAs<dui::CButtonUI>("restorebtn");
  m_browser = m_pm.FindControlAs<cef::CefNativeControl>("cefcontrol");
  m_lbTitle = m_pm.FindControlAs<dui::CControlUI>("lbDocTitle");
  std::string icon = dui::CPaintManagerUI::GetResourcePath();
  // Adds a separator only when the resource path does not already end in one.
  if (!icon.empty() && icon.back() != '/') icon += '/';
  if (!win::SetWindowIcon(m_hWnd, icon + kProgramIconFile))
    LogError("LookDocDlg::InitWindow no window icon " + std::string(kProgramIconFile));
  LoadDocument();
  SetTitle();
  // The Ctrl+Shift+Alt hot key opens the browser's developer tools in HandleMessage and is
  // unregistered on WM_DESTROY.
  if (!win::RegisterHotKey(m_hWnd, kLookDocHotKeyId, win::MOD_SHIFT | win::MOD_CONTROL | win::MOD_ALT, 73))
    LogError("LookDocDlg::InitWindow RegisterHotKey failed");
}

void LookDocDlg::LoadDocument() {
  // A missing file or browser leaves the page as it was, while SetTitle still follows the new
  // path.
  if (!m_browser || !FileExists(m_path)) return;
  const std::string url = DocViewUrl(m_path);
  // Only the PDF reader page reads another local file.
  static_cast<DocBrowserControl*>(m_browser)->AllowFileAccess(IsPdfPath(m_path) && url.find("?file=") != std::string::npos);
  m_browser->LoadURL(url);
}

void LookDocDlg::SetTitle() {
  // The stored title must match the caption, since OpenHandoutViewer finds this window by class
  // name and this title.
  ViewerTitle() = TitleOf(m_path);
  win::SetWindowText(m_hWnd, ViewerTitle());
  if (m_lbTitle) {
    m_lbTitle->SetText(ViewerTitle());
    m_lbTitle->SetToolTip(ViewerTitle());
  }
}

void LookDocDlg::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == dui::kNotifyClick && msg.pSender) {
    if (msg.pSender == m_btnClose) {
      // Posted rather than sent, so the click handler returns before the window is destroyed.
      PostMessage(win::WM_CLOSE);
    } else if (msg.pSender == m_btnMin) {
      SendMessage(win::WM_SYSCOMMAND, win::SC_MINIMIZE);
    } else if (msg.pSender == m_btnMax) {
      // The maximize and restore buttons swap, so only the one that applies is visible.
      SendMessage(win::WM_SYSCOMMAND, win::SC_MAXIMIZE);
      if (m_btnMax) m_btnMax->SetVisible(false);
      if (m_btnRestore) m_btnRestore->SetVisible(true);
    } else if (msg.pSender == m_btnRestore) {
      SendMessage(win::WM_SYSCOMMAND, win::SC_RESTORE);
      if (m_btnRestore) m_btnRestore->SetVisible(false);
      if (m_btnMax) m_btnMax->SetVisible(true);
    }
  }
  WindowImplBase::Notify(msg);
}

win::LRESULT LookDocDlg::OnSysCommand(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // SC_CLOSE takes the same posted WM_CLOSE path as the close button.
  if (wParam == win::SC_CLOSE) {
    PostMessage(win::WM_CLOSE);
    handled = true;
    return 0;
  }
  // Zoom state is compared before and after the default handling, so any system command that
  // maximizes or restores also swaps the two buttons.
  const bool wasZoomed = win::IsZoomed(m_hWnd);
  const win::LRESULT result = WindowImplBase::OnSysCommand(uMsg, wParam, lParam, handled);
  const bool zoomed = win::IsZoomed(m_hWnd);
  if (zoomed != wasZoomed) {
    if (m_btnRestore) m_btnRestore->SetVisible(zoomed);
    if (m_btnMax) m_btnMax->SetVisible(!zoomed);
  }
  return result;
}

win::LRESULT LookDocDlg::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  if (uMsg == win::WM_HOTKEY) {
    if (wParam == kLookDocHotKeyId && m_browser) m_browser->ShowDevTools();
    return 1;
  }
  // The payload is the new path; the same path is ignored, and the message still reaches the
  // default handler below.
  if (uMsg == WM_LOOKDOC_OPEN_FILE) {
    win::Message* current = GetCurrentMessage();
    const std::string* path = current ? win::PayloadAs<std::string>(current->payload) : nullptr;
    if (path && *path != m_path) {
      m_path = *path;
      LoadDocument();
      SetTitle();
    }
  }
  if (uMsg == win::WM_DESTROY) win::UnregisterHotKey(m_hWnd, kLookDocHotKeyId);
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

// The viewer deletes itself here, so no pointer to it may be used after the window is destroyed.
void LookDocDlg::OnFinalMessage(win::HWND hWnd) {
  if (gCurrentViewer == this) gCurrentViewer = nullptr;
  if (m_browser) m_browser->CloseAllBrowser();
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

void OpenHandoutViewer(const std::string& path) {
  // The class name alone is not enough: an empty stored title never counts as an open viewer.
  win::HWND existing = win::FindWindow(kLookDocDlgClassName, LookDocDlg::CurrentTitle());
  if (existing && !LookDocDlg::CurrentTitle().empty()) {
    if (win::IsIconic(existing)) win::ShowWindow(existing, win::SW_RESTORE);
    win::SetForegroundWindow(existing);
    // The path travels as the message payload; the running viewer loads it on
    // WM_LOOKDOC_OPEN_FILE.
    win::PostMessage(existing, WM_LOOKDOC_OPEN_FILE, 0, 0, win::MakePayload(path));
    return;
  }
  auto* dlg = new LookDocDlg(path);
  if (!dlg->Create(nullptr, "岚禾网校", win::WS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 600)) {
    // A failed creation destroys the window, and the viewer deletes itself with it.
    LogError("OpenHandoutViewer cannot create the viewer");
    return;
  }
  dlg->ShowWindow(true);
  dlg->CenterWindow();
}
