// The web context and the switches it honours:
//   no-proxy-server                      no proxy for any request
//   no-cache                             no memory or disk cache (document-viewer model)
//   force-device-scale-factor=N          pages drawn at N device pixels per CSS pixel
//   disable-gpu, disable-gpu-compositing hardware acceleration never used
// Others are reported and have no effect.
#include "web/context.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "web/browser.h"
#include "web/cookie_manager.h"
#include "win/diag.h"
#include "win/message.h"

namespace web {
namespace {

struct ContextState {
  WebKitWebContext* context = nullptr;
  Settings settings;
  bool noCache = false;
  bool noProxy = false;
  bool noGpu = false;
  double deviceScale = 0;  // 0: not forced
  std::shared_ptr<CookieManager> cookies;
};

// The state is created on the heap once and never deleted, so Initialize and Shutdown can reset
// and reuse it any number of times.
ContextState& State() {
  static ContextState* state = new ContextState;
  return *state;
}

// This runs when the signal fires, not when it is connected, so it uses the settings stored by the
// most recent Initialize.
void OnInitializeWebExtensions(WebKitWebContext* context, gpointer) {
  const Settings& s = State().settings;
  webkit_web_context_set_web_extensions_directory(context, s.extensionDir.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(s.extensionInitData.c_str()));
}

void ApplySwitches(const CommandLine& commandLine) {
  ContextState& st = State();
  for (const auto& [name, value] : commandLine.GetSwitches()) {
    if (name == "no-proxy-server") {
      st.noProxy = true;
    } else if (name == "no-cache") {
      st.noCache = true;
    } else if (name == "force-device-scale-factor") {
      // strtod reads a leading number, so "2x" gives 2. An empty value, "abc", "0" or a negative
      // number is reported, and the scale stays at 0 (not forced).
      char* end = nullptr;
      const double v = std::strtod(value.c_str(), &end);
      if (end != value.c_str() && v > 0) st.deviceScale = v;
      else win::Diag(win::DiagLevel::Error, "web: bad force-device-scale-factor " + value);
    } else if (name == "disable-gpu" || name == "disable-gpu-compositing") {
      st.noGpu = true;
    } else {
      win::Diag(win::DiagLevel::Normal, "web: switch without effect: " + name);
    }
  }
}

// An empty folder name fails. A folder that already exists succeeds, because g_mkdir_with_parents
// returns 0 for it.
bool EnsureDir(const std::string& dir) {
  return !dir.empty() && g_mkdir_with_parents(dir.c_str(), 0700) == 0;
}

}  // namespace

// Every scheme is refused and recorded, so callers always get false.
bool SchemeRegistrar::AddCustomScheme(const std::string& scheme) {
  refused_.push_back(scheme);
  win::Diag(win::DiagLevel::Error, "web: custom scheme not supported: " + scheme);
  return false;
}

bool Initialize(App* app, const Settings& settings) {
  ContextState& st = State();
  // The check comes before the reset below, so a second call leaves the live context and its
  // settings as they are.
  if (st.context) return false;
  win::BindUiThread();
  // Clears the flags and cookie manager left over from an earlier Initialize and Shutdown cycle.
  st = ContextState{};
  st.settings = settings;
  // Adds a trailing slash so file names can be appended directly: "/tmp/c" becomes "/tmp/c/", data
  // goes to "/tmp/c/data" and cookies go to "/tmp/c/cookies.sqlite".
  if (!st.settings.cacheDir.empty() && st.settings.cacheDir.back() != '/') st.settings.cacheDir += '/';
  // Returning here leaves the context null, so Initialize can be tried again.
  if (!EnsureDir(st.settings.cacheDir)) {
    win::Diag(win::DiagLevel::Error, "web: cannot create cache folder " + st.settings.cacheDir);
    return false;
  }

  CommandLine commandLine;
  SchemeRegistrar registrar;
  // app may be null. Then no switches are applied and every default holds.
  if (app) {
    app->OnBeforeCommandLineProcessing("", commandLine);
    app->OnRegisterCustomSchemes(registrar);
  }
  ApplySwitches(commandLine);

  const std::string dataDir = st.settings.cacheDir + "data";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-cache-directory", st.settings.cacheDir.c_str(), "base-data-directory", dataDir.c_str(), nullptr);
  if (st.noProxy)
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
  // Certificate errors are never ignored; the configured CA is trusted per host after
  // verification (see tls_trust.h).
  webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_FAIL);

  st.context = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to manager, which keeps manager usable for the cookie
  // calls below.
  g_object_unref(manager);
  webkit_web_context_set_cache_model(st.context, st.noCache ? WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER
                                                            : WEBKIT_CACHE_MODEL_WEB_BROWSER);
  g_signal_connect(st.context, "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions), nullptr);

  const std::string cookieFile = st.settings.cacheDir + "cookies.sqlite";
  WebKitCookieManager* cm = webkit_website_data_manager_get_cookie_manager(manager);
  webkit_cookie_manager_set_persistent_storage(cm, cookieFile.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  webkit_cookie_manager_set_accept_policy(cm, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
  // The wrapper only records the file path. Storage and third-party policy were set on WebKit's
  // cookie manager above.
  st.cookies = std::make_shared<CookieManager>(cookieFile);

  // Runs last, once the context and the cookie manager exist, so IsInitialized is already true
  // inside the handler.
  if (app)
    if (BrowserProcessHandler* handler = app->GetBrowserProcessHandler()) handler->OnContextInitialized();
  return true;
}

void Shutdown() {
  ContextState& st = State();
  if (!st.context) return;
  // Browsers close before the context is released, so their OnBeforeClose callbacks run while the
  // context is still valid.
  CloseAllBrowsersNow();
  st.cookies.reset();
  g_object_unref(st.context);
  st.context = nullptr;
}

bool IsInitialized() { return State().context != nullptr; }

WebKitWebContext* GetWebContext() { return State().context; }

WebKitSettings* NewViewSettings() {
  const ContextState& st = State();
  WebKitSettings* s = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(s, TRUE);
  // Pop-ups are routed to the client (which loads them in the same view), so the
  // page may ask for them at any time.
  webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE);
  if (st.noGpu) webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (st.noCache) webkit_settings_set_enable_page_cache(s, FALSE);
  return s;
}

// Example: a forced scale of 2 at widget scale 1 gives zoom 2.0, and a forced scale of 1.5 at
// widget scale 2 gives 0.75.
double ZoomForScale(int widgetScale) {
  const double forced = State().deviceScale;
  if (forced <= 0 || widgetScale <= 0) return 1.0;
  return forced / widgetScale;
}

const Settings& GetContextSettings() { return State().settings; }

std::shared_ptr<CookieManager> CookieManager::GetGlobalManager() { return State().cookies; }

}  // namespace web
