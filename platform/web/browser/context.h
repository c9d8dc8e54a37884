// Start and end of the browser framework in the main process: the one WebKit web
// context (extension folder, cache, persistent cookies, trusted CA) that every
// browser uses.
#pragma once

#include <string>

#include "web/app.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitSettings WebKitSettings;

namespace web {

struct Settings {
  std::string extensionDir;      // folder holding the web-process extension module
  std::string extensionInitData; // handed to the extension as its initialisation text
  std::string cacheDir;          // cache and site data; cookies in <cacheDir>/cookies.sqlite
  std::string caFile;            // extra CA bundle for servers; empty: the system's only
};

// UI thread. Runs app's callbacks (see App), then makes the context. False when a
// context exists already or the cache folder cannot be made.
bool Initialize(App* app, const Settings& settings);
// Closes every open browser and drops the context. UI thread.
void Shutdown();
bool IsInitialized();

// The context, or null outside Initialize ... Shutdown.
WebKitWebContext* GetWebContext();
// New view settings reflecting the switches (a full reference for the caller).
WebKitSettings* NewViewSettings();
// Page zoom that stands for the "force-device-scale-factor" switch at a widget
// scale factor; 1 when the switch is absent.
double ZoomForScale(int widgetScale);
const Settings& GetContextSettings();

}  // namespace web
