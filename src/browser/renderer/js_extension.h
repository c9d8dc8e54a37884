// The script extension every page gets: app.call(name, params, callback) over the
// native function "call".
#pragma once

namespace cef {

inline constexpr char kJsExtensionName[] = "v8/extern";
// Exactly as the pages of the school expect it (164 characters, double blanks kept).
inline constexpr char kJsExtensionText[] =
    "var app;if (!app)  app = {};(function() {  app.call = function(name, params, callback) {    native function "
    "call();    return call(name, params, callback);  };})();";

}  // namespace cef
