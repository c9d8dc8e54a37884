// Web-process application object.
#include "browser/client_app_renderer.h"

#include <string>

#include "browser/js_extension.h"
#include "shell/log.h"

namespace cef {

void ClientAppRenderer::OnWebKitInitialized() {
  // The handler is shared with the registration so it outlives this call; until here handler_ is
  // null, which the other handlers check.
  handler_ = std::make_shared<CefJsHandler>();
  web::RegisterExtension(kJsExtensionName, kJsExtensionText, handler_);
}

void ClientAppRenderer::OnContextReleased(web::RenderBrowser browser, const web::JsContext& context) {
  if (handler_) handler_->ReleaseContext(static_cast<int64_t>(browser.GetIdentifier()), context);
}

bool ClientAppRenderer::OnProcessMessageReceived(web::RenderBrowser browser, const web::ProcessMessage& message) {
  LogNormal("CefAppRender::OnProcessMessageReceived enter:" + message.GetName() + "\n");
  // Other messages return false so they remain unhandled here.
  if (message.GetName() != "JsCallBack") return false;
  const std::string callName = message.GetString(0);
  const int code = message.GetInt(1);
  const std::string data = message.GetString(2);
  const CefJsHandler::Callback* found =
      handler_ ? handler_->Find(callName, static_cast<int64_t>(browser.GetIdentifier())) : nullptr;
  // A reply for a name or page with no stored callback is consumed without running anything.
  if (!found) return true;
  // Copies: the callback may call app.call again, which may change the map.
  const web::JsContext context = found->context;
  const web::JsValue function = found->function;
  std::string threw;
  // The page function gets two strings: the code as decimal text (0 becomes "0") and the data; the
  // entry stays stored, so later replies for the name reach it too.
  const web::JsValue result =
      function.ExecuteFunction({context.NewString(std::to_string(code)), context.NewString(data)}, &threw);
  if (!threw.empty()) LogError("JsCallBack " + callName + " threw: " + threw);
  // Only a boolean or string result is logged, between star lines.
  if (result.IsBool()) {
    LogNormal("***************");
    LogNormal(result.GetBoolValue() ? "1" : "0");
    LogNormal("***************");
  } else if (result.IsString()) {
    LogNormal("***************");
    LogNormal(result.GetStringValue());
    LogNormal("***************");
  }
  return true;
}

}  // namespace cef
