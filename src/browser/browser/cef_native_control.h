// The browser control windows put in their skins as "cefcontrol": a WebKit view on
// the host window's canvas at the control's rectangle, whose page calls and load
// ends reach the host window as messages.
#pragma once

#include <memory>
#include <string>

#include "browser/cef_control_base.h"
#include "win/window.h"

namespace cef {

// UI thread only.
class CefNativeControl : public CefControlBase {
 public:
  explicit CefNativeControl(win::HWND host);
  ~CefNativeControl() override;

  void SetPos(win::RECT rc, bool needInvalidate = true) override;
  void DoInit() override;  // the toolkit's Init: the control joined its window
  void ShowDevTools() override;
  void CreateBrowser() override;

  // Sends the page call name to the host window as the call table says.
  win::LRESULT OnJsCall(const std::string& name, const std::string& params, JsReplyFunction reply);

  win::HWND GetHostWindow() const { return host_; }

 private:
  win::HWND host_;
};

// A CefNativeControl for the skin class "cefcontrol" (any case), else null. For the
// CreateControl of windows that host browsers.
std::unique_ptr<dui::CControlUI> CreateBrowserControl(const std::string& className, win::HWND host);

}  // namespace cef
