// Browser-process application object.
#include "browser/client_app_browser.h"

#include <cstdlib>

#include "shell/folders.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "web/context.h"
#include "web/cookie_manager.h"

namespace cef {

namespace {
// Appends '/' unless the string is empty or already ends in one: "/tmp" becomes "/tmp/", and ""
// stays "".
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}
}  // namespace

// Every browser runs without a proxy or cache, at scale factor 1, with the GPU and GPU compositing
// off.
void ClientAppBrowser::OnBeforeCommandLineProcessing(const std::string&, web::CommandLine& commandLine) {
  commandLine.AppendSwitch("no-proxy-server");
  commandLine.AppendSwitch("no-cache");
  commandLine.AppendSwitchWithValue("--force-device-scale-factor", "1");
  commandLine.AppendSwitch("disable-gpu");
  commandLine.AppendSwitch("disable-gpu-compositing");
}

void ClientAppBrowser::OnRegisterCustomSchemes(web::SchemeRegistrar&) {
  // These schemes are applied to the global cookie manager once the context exists.
  cookieableSchemes_.push_back("http");
  cookieableSchemes_.push_back("https");
}

void ClientAppBrowser::OnContextInitialized() {
  auto manager = web::CookieManager::GetGlobalManager();
  if (!manager) {
    LogError("Assert failed: ptr_ != 0.");
    return;
  }
  manager->SetSupportedSchemes(cookieableSchemes_);
}

std::string WebExtensionDir() {
  // A non-empty QALM_WEBEXT_DIR replaces the folder beside the executable; an empty value counts
  // as unset.
  if (const char* dir = std::getenv("QALM_WEBEXT_DIR"); dir && *dir) return WithSlash(dir);
  return GetExeFolder() + "webext/";
}

bool StartBrowserFramework(ClientAppBrowser* app, const std::string& renderLogDir) {
  web::Settings settings;
  settings.extensionDir = WebExtensionDir();
  // Render-process logs go to renderLogDir, or to the normal log folder when it is empty.
  settings.extensionInitData = renderLogDir.empty() ? GetLogDir() : WithSlash(renderLogDir);
  // The WebKit cache lives under qalm/webkit/ inside the cache home folder.
  settings.cacheDir = WithSlash(GetCacheHomeDir()) + "qalm/webkit/";
  settings.caFile = GetSettings().caFile;
  return web::Initialize(app, settings);
}

void StopBrowserFramework() { web::Shutdown(); }

}  // namespace cef
