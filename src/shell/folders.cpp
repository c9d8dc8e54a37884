// Folder functions on the XDG base directories. A missing $HOME falls back to the
// password database; when both fail, the folders start at "/qalm" as documented.
#include "shell/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "shell/log.h"

std::string gLoginAccount;

namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

// An XDG variable when set to an absolute path, else ~ + fallback; empty without a home.
std::string XdgDir(const char* variable, const char* fallback) {
  if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
  std::string home = HomeDir();
  if (home.empty()) {
    LogError(std::string("no home folder for ") + variable);
    return {};
  }
  return home + fallback;
}

// The program's own folders hold private data: created with their parents, and
// kept readable by the user only even when an earlier version made them wider.
std::string Created(std::string path) {
  EnsureFolderTree(path.back() == '/' ? path.substr(0, path.size() - 1) : path);
  chmod(path.c_str(), 0700);
  return path;
}

}  // namespace

bool EnsureFolder(const std::string& path) {
  if (access(path.c_str(), F_OK) == 0) return true;
  // 0700 as the base-directory convention asks of the data, state and config homes.
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool EnsureFolderTree(const std::string& path) {
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
    EnsureFolder(path.substr(0, pos));
  return EnsureFolder(path);
}

std::string GetLocalAppDataDir() { return XdgDir("XDG_DATA_HOME", "/.local/share"); }

std::string GetAppRootDir() {
  // Without a data folder the paths start at "/qalm", the way the original starts at the drive root.
  return Created(GetLocalAppDataDir() + "/qalm/");
}

std::string GetUserDbDir() {
  const std::string root = Created(GetLocalAppDataDir() + "/qalm");
  return Created(root + "/SqUserDB/");
}

std::string GetAccountDir(const std::string& account) {
  const std::string root = Created(GetLocalAppDataDir() + "/qalm/");
  return WithSlash(Created(root + account));
}

std::string GetDownloadDir() { return Created(GetAccountDir(gLoginAccount) + "download/"); }
std::string GetAvatarDir() { return GetAvatarDir(gLoginAccount); }
std::string GetAvatarDir(const std::string& account) { return Created(GetAccountDir(account) + "header/"); }

std::string GetCourseDbDir() { return Created(GetAccountDir(gLoginAccount) + "db/"); }

std::string GetModulePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string GetExeFolder() {
  const std::string module = GetModulePath();
  const size_t slash = module.rfind('/');
  return slash == std::string::npos ? std::string() : module.substr(0, slash + 1);
}

std::string GetLogDir() {
  const std::string exeFolder = GetExeFolder();
  const std::string local = exeFolder + "log/";
  if (!exeFolder.empty() && (access(local.c_str(), W_OK) == 0 || access(exeFolder.c_str(), W_OK) == 0)) return local;
  const std::string state = XdgDir("XDG_STATE_HOME", "/.local/state");
  return Created(state + "/qalm/log/");
}

std::string GetConfigHomeDir() { return XdgDir("XDG_CONFIG_HOME", "/.config"); }
std::string GetCacheHomeDir() { return XdgDir("XDG_CACHE_HOME", "/.cache"); }
