// Lookup and dispatch of page calls to the host window.
#include "browser/js_call_table.h"

#include "shell/log.h"

namespace cef {

// Linear scan of the thirteen rows where the first exact match wins, so "mouseMove" gives WM_USER
// + 511 and "MouseMove" gives null.
const JsCallRow* FindJsCall(const std::string& name) {
  for (const JsCallRow& row : kJsCallTable)
    if (name == row.name) return &row;
  return nullptr;
}

win::LRESULT DispatchJsCall(win::HWND host, const std::string& name, const std::string& params,
                            JsReplyFunction reply) {
  const JsCallRow* row = FindJsCall(name);
  // Unknown names stop here, so the host window never sees them.
  if (!row) return 0;
  LogNormal("CallCppFunc " + name + " enter");
  return win::SendMessage(host, row->message, 0, 0, win::MakePayload(JsCallPayload{params, std::move(reply)}));
}

}  // namespace cef
