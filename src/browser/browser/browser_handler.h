// The client of a browser control's browsers: keeps their list and the current one,
// runs the tasks waiting for the next browser, suppresses pop-up windows, context
// menus and script dialogs, and hands loads and page calls to its delegate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/js_call_table.h"
#include "web/browser.h"
#include "web/client.h"

namespace cef {

// A registered page call: (call name, params, reply).
using JsCallFunction = std::function<win::LRESULT(const std::string&, const std::string&, JsReplyFunction)>;

// Callbacks run on the browser framework's UI thread (the GTK main thread here); the
// browser list, the current browser and the pending tasks are also read from the
// control's side, so they are guarded by one lock held only while they change.
class BrowserHandler : public web::Client, public std::enable_shared_from_this<BrowserHandler> {
 public:
  // Implemented by the browser control. Used on the UI thread.
  class HandlerDelegate {
   public:
    virtual ~HandlerDelegate() = default;
    virtual web::BrowserPtr GetBrowser() = 0;
    virtual web::Browser* GetBrowserHost() = 0;
    virtual void CloseAllBrowser() = 0;
    virtual std::vector<web::BrowserPtr> GetBrowserList() = 0;
    virtual void UpdateBrowserPos() = 0;
    virtual void OnLoadStart(web::BrowserPtr browser) = 0;
    virtual void OnLoadEnd(web::BrowserPtr browser, int httpStatusCode) = 0;
    virtual void OnLoadError(web::BrowserPtr browser, int errorCode, const std::string& errorText,
                             const std::string& failedUrl) = 0;
    virtual bool OnBeforePopup(web::BrowserPtr browser, const std::string& targetUrl) = 0;
    virtual bool OnAfterCreated(web::BrowserPtr browser) = 0;
    virtual void OnRenderProcessTerminated(web::BrowserPtr browser, web::TerminationStatus status) = 0;
    virtual JsCallFunction GetJsFunction(const std::string& name, int64_t browserId) = 0;
  };

  // The delegate is not owned; its owner clears it before it dies.
  void SetDelegate(HandlerDelegate* delegate) { delegate_ = delegate; }
  HandlerDelegate* GetDelegate() const { return delegate_; }

  web::BrowserPtr GetBrowser() const;
  std::vector<web::BrowserPtr> GetBrowserList() const;
  // Runs once the next browser has been created.
  void AddPendingTask(std::function<void()> task);
  // The control is going away: forgets the delegate and the pending tasks, and closes
  // any browser whose creation was still on its way.
  void Detach();

  // web::Client
  void OnAfterCreated(web::BrowserPtr browser) override;
  void OnBeforeClose(web::BrowserPtr browser) override;
  void OnBeforePopup(web::BrowserPtr browser, const std::string& targetUrl) override;
  void OnBeforeContextMenu(web::BrowserPtr browser, int typeFlags, web::ContextMenu& menu) override;
  bool OnJSDialog(web::BrowserPtr browser, web::JsDialogType type, const std::string& message,
                  bool& suppress) override;
  void OnLoadStart(web::BrowserPtr browser) override;
  void OnLoadEnd(web::BrowserPtr browser, int httpStatusCode) override;
  void OnLoadError(web::BrowserPtr browser, int errorCode, const std::string& errorText,
                   const std::string& failedUrl) override;
  void OnRenderProcessTerminated(web::BrowserPtr browser, web::TerminationStatus status) override;
  bool OnProcessMessageReceived(web::BrowserPtr browser, const web::ProcessMessage& message) override;

 private:
  mutable std::mutex lock_;
  web::BrowserPtr current_;
  std::vector<web::BrowserPtr> browsers_;  // creation order
  std::vector<std::function<void()>> pending_;
  HandlerDelegate* delegate_ = nullptr;
  bool detached_ = false;
};

}  // namespace cef
