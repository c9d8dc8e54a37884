// The web-process side of the browser framework: the application object of a web
// process, script extensions with native functions, and messages to the main process.
#pragma once

#include <memory>
#include <string>

#include "web/js_value.h"
#include "web/process_message.h"

namespace web {

// Callbacks of a web process; all on its main thread.
class RenderProcessHandler {
 public:
  virtual ~RenderProcessHandler() = default;
  // Once, when the extension module starts: the time to register extensions.
  virtual void OnWebKitInitialized() {}
  // A page's script context is replaced (navigation) or its page is gone.
  virtual void OnContextReleased(RenderBrowser browser, const JsContext& context) {
    (void)browser;
    (void)context;
  }
  // A message from the main process for the page browser; true when handled.
  virtual bool OnProcessMessageReceived(RenderBrowser browser, const ProcessMessage& message) {
    (void)browser;
    (void)message;
    return false;
  }
};

// Defined by the program that builds the extension module: makes the web process's
// application object. initData is the text the main process gave as the
// extension's initialisation data (Settings::extensionInitData).
std::unique_ptr<RenderProcessHandler> CreateRenderProcessHandler(const std::string& initData);

// Registers a script extension, run in every frame's context of the default world
// before the page's own scripts, on every navigation. Every "native function NAME();"
// declaration in source becomes a function that calls handler->Execute with NAME.
// The source must not be strict-mode code. False for an empty name or source, or a
// name registered before.
bool RegisterExtension(const std::string& name, const std::string& source, std::shared_ptr<JsHandler> handler);

}  // namespace web
