// The browser control's common part: a toolkit control that owns a BrowserHandler,
// keeps the start URL and the page-call registry, and reacts to loads, load errors
// and the end of a web process.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "browser/browser_handler.h"
#include "dui/control.h"
#include "win/life_guard.h"

namespace cef {

// UI thread only.
class CefControlBase : public dui::CControlUI, public BrowserHandler::HandlerDelegate {
 public:
  CefControlBase();
  ~CefControlBase() override;

  std::string_view GetClass() const override { return "CefControl"; }

  // Loads url in the current browser, or once the browser exists. Dropped before Init.
  void LoadURL(const std::string& url);
  const std::string& GetStartUrl() const { return startUrl_; }

  virtual void ShowDevTools() = 0;
  virtual void CloseDevTools();
  virtual void CreateBrowser() = 0;

  // The native view follows the control's visibility (a hidden tab hides its page).
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;

  // BrowserHandler::HandlerDelegate
  web::BrowserPtr GetBrowser() override;
  web::Browser* GetBrowserHost() override;
  void CloseAllBrowser() override;
  std::vector<web::BrowserPtr> GetBrowserList() override;
  void UpdateBrowserPos() override;
  void OnLoadStart(web::BrowserPtr browser) override;
  void OnLoadEnd(web::BrowserPtr browser, int httpStatusCode) override;
  void OnLoadError(web::BrowserPtr browser, int errorCode, const std::string& errorText,
                   const std::string& failedUrl) override;
  bool OnBeforePopup(web::BrowserPtr browser, const std::string& targetUrl) override;
  bool OnAfterCreated(web::BrowserPtr browser) override;
  void OnRenderProcessTerminated(web::BrowserPtr browser, web::TerminationStatus status) override;
  JsCallFunction GetJsFunction(const std::string& name, int64_t browserId) override;

 protected:
  // An existing (name, browser) keeps its function.
  void RegisterJsFunction(const std::string& name, int64_t browserId, JsCallFunction fn);
  void ApplyVisibility();

  std::shared_ptr<BrowserHandler> handler_;
  std::string startUrl_;
  std::map<std::pair<std::string, int64_t>, JsCallFunction> functions_;
  std::function<void()> onLoadStart_;
  std::function<void(int)> onLoadEnd_;
  std::function<void(web::BrowserPtr)> onBrowserCreated_;
  // Tasks queued on the handler check it, as they may outlive the control.
  win::LifeGuard life_;
};

// The HTML description of a failed load that goes into the log.
std::string LoadErrorHtml(const std::string& failedUrl, const std::string& errorText, int errorCode);

}  // namespace cef
