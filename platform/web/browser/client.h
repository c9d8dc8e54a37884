// What a browser tells its client: life span, pop-ups, context menu, script dialogs,
// loads, web-process end and process messages. Every callback runs on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "web/process_message.h"

namespace web {

class Browser;
using BrowserPtr = std::shared_ptr<Browser>;

// How a web process ended.
enum TerminationStatus : int {
  TS_ABNORMAL_TERMINATION = 0,
  TS_PROCESS_WAS_KILLED = 1,
  TS_PROCESS_CRASHED = 2,
  TS_PROCESS_OOM = 3,
};

// Where a context menu was asked for.
enum ContextMenuTypeFlags : int {
  CM_TYPEFLAG_NONE = 0,
  CM_TYPEFLAG_PAGE = 1 << 0,
  CM_TYPEFLAG_FRAME = 1 << 1,
  CM_TYPEFLAG_LINK = 1 << 2,
  CM_TYPEFLAG_MEDIA = 1 << 3,
  CM_TYPEFLAG_SELECTION = 1 << 4,
  CM_TYPEFLAG_EDITABLE = 1 << 5,
};

enum class JsDialogType { Alert, Confirm, Prompt };

// The items of a context menu about to be shown; valid during the callback only.
class ContextMenu {
 public:
  virtual ~ContextMenu() = default;
  virtual size_t GetCount() const = 0;
  virtual void Clear() = 0;
};

class Client {
 public:
  virtual ~Client() = default;

  // The browser exists and sits in its parent; the first load starts after this.
  virtual void OnAfterCreated(BrowserPtr browser) { (void)browser; }
  // The browser is closed; its view is gone and it drops its reference to this client.
  virtual void OnBeforeClose(BrowserPtr browser) { (void)browser; }
  // A page asks for a new window. No window is ever made; the client may load
  // targetUrl wherever it likes.
  virtual void OnBeforePopup(BrowserPtr browser, const std::string& targetUrl) {
    (void)browser;
    (void)targetUrl;
  }
  // The menu is not shown when the client leaves it empty.
  virtual void OnBeforeContextMenu(BrowserPtr browser, int typeFlags, ContextMenu& menu) {
    (void)browser;
    (void)typeFlags;
    (void)menu;
  }
  // True with suppress set: the dialog is not shown, alert returns, confirm answers
  // false and prompt null. False without suppress: WebKit's own dialog.
  virtual bool OnJSDialog(BrowserPtr browser, JsDialogType type, const std::string& message, bool& suppress) {
    (void)browser;
    (void)type;
    (void)message;
    suppress = false;
    return false;
  }
  virtual void OnLoadStart(BrowserPtr browser) { (void)browser; }
  // httpStatusCode is 0 for pages that did not come over HTTP.
  virtual void OnLoadEnd(BrowserPtr browser, int httpStatusCode) {
    (void)browser;
    (void)httpStatusCode;
  }
  // errorCode is an ErrorCode (load_error.h); errorText is WebKit's description.
  virtual void OnLoadError(BrowserPtr browser, int errorCode, const std::string& errorText,
                           const std::string& failedUrl) {
    (void)browser;
    (void)errorCode;
    (void)errorText;
    (void)failedUrl;
  }
  virtual void OnRenderProcessTerminated(BrowserPtr browser, TerminationStatus status) {
    (void)browser;
    (void)status;
  }
  // True when handled.
  virtual bool OnProcessMessageReceived(BrowserPtr browser, const ProcessMessage& message) {
    (void)browser;
    (void)message;
    return false;
  }
};

}  // namespace web
