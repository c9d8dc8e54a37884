// Private XDG folders for a client under test.
#include "e2e/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace e2e {

Sandbox::Sandbox() {
  char tmpl[] = "/tmp/qalm-e2e-XXXXXX";
  if (!mkdtemp(tmpl)) return;
  root_ = tmpl;
  for (const std::string& dir : {ConfigHome(), DataHome(), CacheHome(), StateHome(), RuntimeDir()})
    mkdir(dir.c_str(), 0700);
}

Sandbox::~Sandbox() {
  if (!root_.empty()) RemoveTree(root_);
}

std::map<std::string, std::string> Sandbox::Environment() const {
  return {
      {"HOME", root_},
      {"XDG_CONFIG_HOME", ConfigHome()},
      {"XDG_DATA_HOME", DataHome()},
      {"XDG_CACHE_HOME", CacheHome()},
      {"XDG_STATE_HOME", StateHome()},
      {"XDG_RUNTIME_DIR", RuntimeDir()},
      // No session bus here: the password store falls back to its key file at once.
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root_ + "/no-session-bus"},
      {"NO_AT_BRIDGE", "1"},
  };
}

void RemoveTree(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  // An install test makes the program folder read-only, as a system install is.
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

}  // namespace e2e
