// Build-time settings (API host, web host, captcha AES key, CA file), overridden by
// qalm.conf beside the executable and then by QALM_* environment variables.
#pragma once

#include <string>

struct Settings {
  std::string apiHost;  // scheme and host, no trailing "/"
  std::string webHost;
  std::string aesKey;   // 16 ASCII characters
  std::string caFile;   // extra CA bundle; empty: the system's
};

// Read once, on first use; thread-safe.
const Settings& GetSettings();

// Compiled defaults, then the "Key = value" lines of confPath (ApiHost, WebHost,
// AesKey, CaFile), then the environment. For tests and GetSettings.
Settings LoadSettings(const std::string& confPath);
