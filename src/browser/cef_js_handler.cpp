// app.call in the web process.
#include "browser/cef_js_handler.h"

#include "shell/log.h"
#include "shell/text.h"
#include "web/process_message.h"

namespace cef {

const char kJsExtensionName[] = "v8/extern";
const char kJsExtensionText[] =
    "var app;if (!app)  app = {};(function() {  app.call = function(name, params, callback) {    native function "
    "call();    return call(name, params, callback);  };})();";

// Keys order by call name, then by browser identifier when the names are equal.
bool CefJsHandler::KeyLess::operator()(const Key& a, const Key& b) const {
  if (a.first != b.first) {
    // UTF-8 byte order equals code point order, which differs from UTF-16 code
    // unit order only above the surrogates; compare as UTF-16 only when that matters.
    const std::u16string ua = Utf8ToUtf16(a.first);
    const std::u16string ub = Utf8ToUtf16(b.first);
    // Example: U+FF61 (bytes EF BD A1) sorts before U+10000 (bytes F0 90 80 80) by bytes, but
    // after it as UTF-16, whose first unit 0xD800 is below 0xFF61.
    if (ua != ub) return ua < ub;
    // Distinct bytes that convert to the same UTF-16 text, as invalid UTF-8 can, still need an
    // order, or the map would merge them into one key.
    return a.first < b.first;
  }
  return a.second < b.second;
}

bool CefJsHandler::Execute(const std::string& name, const web::JsValue&, const std::vector<web::JsValue>& arguments,
                           web::JsValue&, std::string& exception) {
  LogNormal("CefJsHandler::Execute:" + name);
  if (name != "call" || arguments.empty() || !arguments[0].IsString()) return false;
  const std::string callName = arguments[0].GetStringValue();
  std::string params = "{}";
  web::JsValue callback;
  // Accepted forms are (name, function) with params "{}", or (name, text, function); any other
  // shape throws "Invalid arguments." in the page and stores nothing.
  if (arguments.size() >= 2 && arguments[1].IsFunction()) {
    callback = arguments[1];
  } else if (arguments.size() >= 3 && arguments[1].IsString() && arguments[2].IsFunction()) {
    params = arguments[1].GetStringValue();
    callback = arguments[2];
  } else {
    exception = "Invalid arguments.";
    return true;
  }
  const web::JsContext context = web::JsContext::GetCurrentContext();
  const web::RenderBrowser browser = context.GetBrowser();
  // emplace keeps an entry already stored for this name and page, so a later function is not
  // stored over it; the message is still sent.
  callbacks_.emplace(Key{callName, static_cast<int64_t>(browser.GetIdentifier())}, Callback{context, callback});
  web::ProcessMessage message("CallCppFunc");
  message.SetString(0, callName);
  message.SetString(1, params);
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
