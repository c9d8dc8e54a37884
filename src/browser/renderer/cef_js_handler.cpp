// app.call in the web process.
#include "browser/cef_js_handler.h"

#include "shell/log.h"
#include "browser/utf16_order.h"
#include "web/process_message.h"

namespace cef {

bool CefJsHandler::KeyLess::operator()(const Key& a, const Key& b) const {
  // Equal names skip the conversion and fall to the identifier, so one name called from two pages
  // gives two entries.
  if (a.first != b.first) return Utf16Less(a.first, b.first);
  return a.second < b.second;
}

bool CefJsHandler::Execute(const std::string& name, const web::JsValue&, const std::vector<web::JsValue>& arguments,
                           web::JsValue&, std::string& exception) {
  LogNormal("CefJsHandler::Execute:" + name);
  // Another native name, or a first argument that is not a string, is left unhandled by returning
  // false.
  if (name != "call" || arguments.empty() || !arguments[0].IsString()) return false;
  const std::string callName = arguments[0].GetStringValue();
  std::string params = "{}";
  web::JsValue callback;
  if (arguments.size() >= 2 && arguments[1].IsFunction()) {
    callback = arguments[1];
  } else if (arguments.size() >= 3 && arguments[1].IsString() && arguments[2].IsFunction()) {
    params = arguments[1].GetStringValue();
    callback = arguments[2];
  } else {
    // A bad shape is thrown to the page as an error; nothing is stored or sent.
    exception = "Invalid arguments.";
    return true;
  }
  const web::JsContext context = web::JsContext::GetCurrentContext();
  const web::RenderBrowser browser = context.GetBrowser();
  // The key uses the identifier of the page whose context is running, the same number the reply
  // and ReleaseContext are matched by.
  callbacks_.emplace(Key{callName, static_cast<int64_t>(browser.GetIdentifier())}, Callback{context, callback});
  web::ProcessMessage message("CallCppFunc");
  message.SetString(0, callName);
  message.SetString(1, params);
  // The main process gets "CallCppFunc" with the name at index 0 and the params text at index 1.
  browser.SendProcessMessage(message);
  return true;
}

const CefJsHandler::Callback* CefJsHandler::Find(const std::string& callName, int64_t browserId) const {
  auto it = callbacks_.find(Key{callName, browserId});
  return it == callbacks_.end() ? nullptr : &it->second;
}

void CefJsHandler::ReleaseContext(int64_t browserId, const web::JsContext& context) {
  for (auto it = callbacks_.begin(); it != callbacks_.end();) {
    if (it->first.second == browserId && it->second.context.IsSame(context)) it = callbacks_.erase(it);
    else ++it;
  }
}

}  // namespace cef
