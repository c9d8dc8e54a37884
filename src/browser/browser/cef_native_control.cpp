// Browser control placed on a native window's canvas.
#include "browser/cef_native_control.h"

#include <strings.h>

#include "browser/browser_messages.h"
#include "shell/log.h"

namespace cef {

CefNativeControl::CefNativeControl(win::HWND host) : host_(host) {}

// Detach comes first, so a browser whose creation completes later is closed at once and queued
// tasks never run. Then every listed browser is force-closed before the handler is released.
CefNativeControl::~CefNativeControl() {
  if (handler_) {
    handler_->Detach();
    for (const auto& browser : handler_->GetBrowserList()) browser->CloseBrowser(true);
    handler_.reset();
  }
}

// The handler and the browser are made only on the first call; the callbacks below are reassigned
// on every call.
void CefNativeControl::DoInit() {
  if (!handler_) {
    handler_ = std::make_shared<BrowserHandler>();
    handler_->SetDelegate(this);
    CreateBrowser();
  }
  const win::HWND host = host_;
  onLoadStart_ = [] {};
  // Each load end is posted to the host window, so the host handles it after this callback has
  // returned.
  onLoadEnd_ = [host](int) { win::PostMessage(host, WM_BROWSER_LOAD_END, 0, 0); };
  // For each new browser, every row of the call table is registered under its identifier and
  // routed to OnJsCall. The identifier is then posted to the host in wParam.
  onBrowserCreated_ = [this, host](web::BrowserPtr browser) {
    const int64_t id = static_cast<int64_t>(browser->GetIdentifier());
    for (const JsCallRow& row : kJsCallTable)
      RegisterJsFunction(row.name, id, [this](const std::string& name, const std::string& params,
                                              JsReplyFunction reply) { return OnJsCall(name, params, reply); });
    win::PostMessage(host, WM_MAINDLG_BROWSER_ID, static_cast<win::WPARAM>(id), 0);
  };
}

void CefNativeControl::CreateBrowser() {
  // Does nothing without a handler or when a browser already exists. The view goes on the host's
  // canvas at the control's rectangle and starts visible only if the control is visible.
  if (!handler_ || handler_->GetBrowser()) return;
  GtkWidget* canvas = win::GetCanvas(host_);
  if (!canvas) {
    LogError("CefNativeControl::CreateBrowser no host window");
    return;
  }
  const win::RECT rc = GetPos();
  web::WindowInfo info{canvas, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, IsVisible()};
  if (!web::CreateBrowser(info, handler_, "")) LogError("CefNativeControl::CreateBrowser failed");
}

void CefNativeControl::SetPos(win::RECT rc, bool needInvalidate) {
  (void)needInvalidate;
  // needInvalidate is ignored and the base always invalidates. Every valid browser gets the same
  // bounds, and visibility is then reapplied.
  dui::CControlUI::SetPos(rc, true);
  for (const auto& browser : GetBrowserList()) {
    if (!browser->IsValid()) continue;
    browser->SetBounds(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  }
  ApplyVisibility();
}

void CefNativeControl::ShowDevTools() {
  web::BrowserPtr browser = GetBrowser();
  if (!browser) return;
  browser->ShowDevTools(web::DevToolsInfo{"cef_devtools", 0, 0, 1024, 768});
}

win::LRESULT CefNativeControl::OnJsCall(const std::string& name, const std::string& params, JsReplyFunction reply) {
  return DispatchJsCall(host_, name, params, std::move(reply));
}

std::unique_ptr<dui::CControlUI> CreateBrowserControl(const std::string& className, win::HWND host) {
  // The name match ignores case, so "CefControl" also matches.
  if (strcasecmp(className.c_str(), "cefcontrol") != 0) return nullptr;
  return std::make_unique<CefNativeControl>(host);
}

}  // namespace cef
