// The cookie store of the web context: persistent (SQLite) in the context's data folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace web {

// UI thread only.
class CookieManager {
 public:
  // Null before Initialize and after Shutdown.
  static std::shared_ptr<CookieManager> GetGlobalManager();

  // Schemes whose pages may keep cookies. WebKit keeps cookies for "http" and "https"
  // only; any other scheme in the list is refused (false, with a diagnostic line).
  bool SetSupportedSchemes(const std::vector<std::string>& schemes);
  const std::vector<std::string>& GetSupportedSchemes() const { return schemes_; }
  // The file the cookies are stored in.
  const std::string& GetStoragePath() const { return path_; }

  explicit CookieManager(std::string path) : path_(std::move(path)) {}

 private:
  std::string path_;
  std::vector<std::string> schemes_;
};

}  // namespace web
