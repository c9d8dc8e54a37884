// The web process's application object: registers the app.call extension and runs
// the page's callback when the main process answers a call with "JsCallBack".
#pragma once

#include <memory>

#include "browser/cef_js_handler.h"
#include "web/extension.h"

namespace cef {

// Web-process main thread only.
class ClientAppRenderer : public web::RenderProcessHandler {
 public:
  void OnWebKitInitialized() override;
  void OnContextReleased(web::RenderBrowser browser, const web::JsContext& context) override;
  bool OnProcessMessageReceived(web::RenderBrowser browser, const web::ProcessMessage& message) override;

  // Null until OnWebKitInitialized.
  const std::shared_ptr<CefJsHandler>& JsHandler() const { return handler_; }

 private:
  std::shared_ptr<CefJsHandler> handler_;
};

}  // namespace cef
