// Build-time settings (API host, web host, captcha AES key, CA file), overridden by
// qalm.conf beside the executable, then by the user's $XDG_CONFIG_HOME/qalm/qalm.conf
// (an installed executable's folder is read-only), then by QALM_* environment variables.
#pragma once

#include <string>
#include <vector>

struct Settings {
  std::string apiHost;  // scheme and host, no trailing "/"
  std::string webHost;
  std::string aesKey;   // 16 ASCII characters
  std::string caFile;   // extra CA bundle; empty: the system's
};

// Read once, on first use; thread-safe.
const Settings& GetSettings();

// Compiled defaults, then the "Key = value" lines (ApiHost, WebHost, AesKey, CaFile)
// of each file in order (a missing file is skipped), then the environment.
Settings LoadSettings(const std::vector<std::string>& confPaths);
Settings LoadSettings(const std::string& confPath);
// The files GetSettings reads, in order: beside the executable, then the user's.
std::vector<std::string> SettingsFiles();
