// Cookie schemes of the web context.
#include "web/cookie_manager.h"

#include "win/diag.h"

namespace web {

bool CookieManager::SetSupportedSchemes(const std::vector<std::string>& schemes) {
  bool ok = true;
  // The old list is replaced even on failure, so a call with only unsupported schemes leaves the
  // list empty and returns false.
  schemes_.clear();
  for (const std::string& scheme : schemes) {
    if (scheme == "http" || scheme == "https") {
      schemes_.push_back(scheme);
    } else {
      win::Diag(win::DiagLevel::Error, "web: cookies not supported for scheme " + scheme);
      ok = false;
    }
  }
  return ok;
}

}  // namespace web
