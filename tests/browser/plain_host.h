// A browser in a plain GtkWindow driven through BrowserHandler, with a minimal
// delegate that registers the call table for its browser and sends page calls to
// a recording host window.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

#include "browser/browser_handler.h"
#include "web_env.h"

namespace webtest {

class PlainHost : public cef::BrowserHandler::HandlerDelegate {
 public:
  explicit PlainHost(const std::string& url = "");
  ~PlainHost() override;

  web::BrowserPtr GetBrowser() override { return handler->GetBrowser(); }
  web::Browser* GetBrowserHost() override { return handler->GetBrowser().get(); }
  void CloseAllBrowser() override;
  std::vector<web::BrowserPtr> GetBrowserList() override { return handler->GetBrowserList(); }
  void UpdateBrowserPos() override {}
  void OnLoadStart(web::BrowserPtr) override {}
  void OnLoadEnd(web::BrowserPtr, int status) override {
    ++loadEnds;
    lastStatus = status;
  }
  void OnLoadError(web::BrowserPtr, int code, const std::string& text, const std::string& url) override {
    errorCode = code;
    errorText = text;
    errorUrl = url;
  }
  bool OnBeforePopup(web::BrowserPtr, const std::string&) override { return true; }
  bool OnAfterCreated(web::BrowserPtr browser) override;
  void OnRenderProcessTerminated(web::BrowserPtr, web::TerminationStatus status) override { terminated = status; }
  cef::JsCallFunction GetJsFunction(const std::string& name, int64_t id) override;

  // The current page's title.
  std::string Title();
  bool WaitTitle(const std::string& title, int timeoutMs = 15000);
  bool WaitCreated(int timeoutMs = 15000);

  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  std::shared_ptr<cef::BrowserHandler> handler;
  RecordingHost host;
  int loadEnds = 0;
  int lastStatus = -1;
  int errorCode = 0;
  std::string errorText, errorUrl;
  int terminated = -1;
  int created = 0;

 private:
  std::map<std::pair<std::string, int64_t>, cef::JsCallFunction> functions_;
};

}  // namespace webtest
