// The calls a page may make with app.call, the window message each becomes, and
// the payload that carries a call to the host window.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "win/message.h"
#include "win/types.h"

namespace cef {

// Answers a page's call: sends "JsCallBack" with the call name, code and data.
// Any thread; safe to keep after the call message was handled.
using JsReplyFunction = std::function<void(int code, const std::string& data)>;

// What a host window receives with a call message (msg.payload): its own copies of
// the params and of the reply function.
struct JsCallPayload {
  std::string params;
  JsReplyFunction reply;
};

struct JsCallRow {
  const char* name;
  win::UINT message;
};

// Thirteen rows, ids WM_USER + 500 to WM_USER + 512, in this order.
inline constexpr std::array<JsCallRow, 13> kJsCallTable{{
    {"getVidAndPlayAuth", win::WM_USER + 500},
    {"mouseEnter", win::WM_USER + 501},
    {"mouseLeave", win::WM_USER + 502},
    {"setPlayCurrentTime", win::WM_USER + 503},
    {"mousePlayerDrag", win::WM_USER + 504},
    {"playVideoEnd", win::WM_USER + 505},
    {"playError", win::WM_USER + 506},
    {"playVideoStart", win::WM_USER + 507},
    {"onLButtonDown", win::WM_USER + 508},
    {"playVideoFullScreen", win::WM_USER + 509},
    {"playVideoCancelFullScreen", win::WM_USER + 510},
    {"mouseMove", win::WM_USER + 511},
    {"pauseVideo", win::WM_USER + 512},
}};

// The row whose name equals name exactly (case and length included), or null.
const JsCallRow* FindJsCall(const std::string& name);

// Sends the row's message for name to host with the params and the reply as the
// payload, after the log line "CallCppFunc <name> enter". Returns the window's
// answer; 0 (and no log line) when name has no row.
win::LRESULT DispatchJsCall(win::HWND host, const std::string& name, const std::string& params,
                            JsReplyFunction reply);

}  // namespace cef
