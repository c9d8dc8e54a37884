// The main process's application object: the framework's switches, the schemes
// that keep cookies, and the start and end of the browser framework.
#pragma once

#include <string>
#include <vector>

#include "web/app.h"

namespace cef {

// Called on the UI thread during StartBrowserFramework.
class ClientAppBrowser : public web::App, public web::BrowserProcessHandler {
 public:
  void OnBeforeCommandLineProcessing(const std::string& processType, web::CommandLine& commandLine) override;
  void OnRegisterCustomSchemes(web::SchemeRegistrar& registrar) override;
  web::BrowserProcessHandler* GetBrowserProcessHandler() override { return this; }
  void OnContextInitialized() override;

  const std::vector<std::string>& CookieableSchemes() const { return cookieableSchemes_; }

 private:
  std::vector<std::string> cookieableSchemes_;
};

// Where the main process looks for the web-process extension: $QALM_WEBEXT_DIR when
// set, else the "webext" folder beside the executable.
std::string WebExtensionDir();

// Starts the browser framework with app (cache under $XDG_CACHE_HOME/qalm/webkit,
// the configured CA file). The web processes write their "renderlog" into
// renderLogDir, by default the program's log folder. UI thread.
bool StartBrowserFramework(ClientAppBrowser* app, const std::string& renderLogDir = "");
// Closes every browser and ends the framework. UI thread.
void StopBrowserFramework();

}  // namespace cef
