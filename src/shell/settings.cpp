// Settings resolution. The AES key is a setting rather than a constant in code so
// that a school can change it without a rebuild.
#include "shell/settings.h"

#include <cstdlib>
#include <fstream>

#include "shell/folders.h"

namespace {

// Strips spaces, tabs and the carriage returns of CRLF files. An all-blank string gives an empty
// one.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

void StripSlash(std::string& host) {
  while (!host.empty() && host.back() == '/') host.pop_back();
}

// An unset or empty variable leaves the value from the earlier sources.
void FromEnv(const char* name, std::string& target) {
  if (const char* v = std::getenv(name); v && *v) target = v;
}

// A missing file reads no lines. Only the first "=" splits, so a value may itself contain "=".
// Unknown keys and lines without "=" are skipped, a later line for the same key wins, and an empty
// value replaces the earlier one with empty.
void FromFile(const std::string& path, Settings& s) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (key == "ApiHost") s.apiHost = value;
    else if (key == "WebHost") s.webHost = value;
    else if (key == "AesKey") s.aesKey = value;
    else if (key == "CaFile") s.caFile = value;
  }
}

}  // namespace

Settings LoadSettings(const std::vector<std::string>& confPaths) {
  Settings s{QALM_DEFAULT_API_HOST, QALM_DEFAULT_WEB_HOST, QALM_DEFAULT_AES_KEY, QALM_DEFAULT_CA_FILE};
  for (const std::string& path : confPaths) FromFile(path, s);
  FromEnv("QALM_API_HOST", s.apiHost);
  FromEnv("QALM_WEB_HOST", s.webHost);
  FromEnv("QALM_AES_KEY", s.aesKey);
  FromEnv("QALM_CA_FILE", s.caFile);
  StripSlash(s.apiHost);
  StripSlash(s.webHost);
  return s;
}

Settings LoadSettings(const std::string& confPath) { return LoadSettings(std::vector<std::string>{confPath}); }

std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files{GetExeFolder() + "qalm.conf"};
  // The user's file is left out when there is no config folder.
  if (const std::string config = GetConfigHomeDir(); !config.empty()) files.push_back(config + "/qalm/qalm.conf");
  return files;
}

const Settings& GetSettings() {
  // Loaded once, so later edits to the files or the environment are not seen by this process.
  static const Settings settings = LoadSettings(SettingsFiles());
  return settings;
}
