// The native side of app.call in a web process: checks the arguments, remembers the
// page's callback per (call name, page) and sends the call to the main process.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "web/js_value.h"

namespace cef {

// Web-process main thread only.
class CefJsHandler : public web::JsHandler {
 public:
  struct Callback {
    web::JsContext context;
    web::JsValue function;
  };
  using Key = std::pair<std::string, int64_t>;  // (call name, browser identifier)
  // Call names in UTF-16 code unit order, then identifiers.
  struct KeyLess {
    bool operator()(const Key& a, const Key& b) const;
  };

  bool Execute(const std::string& name, const web::JsValue& object, const std::vector<web::JsValue>& arguments,
               web::JsValue& retval, std::string& exception) override;

  // The callback stored for the call name and page, or null.
  const Callback* Find(const std::string& callName, int64_t browserId) const;
  // Forgets the callbacks of a script context that is gone, so that the page's next
  // document registers its own.
  void ReleaseContext(int64_t browserId, const web::JsContext& context);

 private:
  std::map<Key, Callback, KeyLess> callbacks_;
};

}  // namespace cef
