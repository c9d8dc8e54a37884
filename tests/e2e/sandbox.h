// A private home for one run of the client: its own XDG folders, so nothing of the
// user's or of another test's state is read or written. Removed on destruction.
#pragma once

#include <map>
#include <string>

namespace e2e {

class Sandbox {
 public:
  Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  ~Sandbox();

  bool Ok() const { return !root_.empty(); }
  const std::string& Root() const { return root_; }
  std::string ConfigHome() const { return root_ + "/config"; }
  std::string DataHome() const { return root_ + "/data"; }
  std::string CacheHome() const { return root_ + "/cache"; }
  std::string StateHome() const { return root_ + "/state"; }
  std::string RuntimeDir() const { return root_ + "/runtime"; }
  // The account folder the client keeps under its data folder.
  std::string AccountDir(const std::string& account) const { return DataHome() + "/qalm/" + account; }

  // The environment that points a client at these folders (and away from the user's
  // session bus and keyring: the client then keeps its key file in the sandbox).
  std::map<std::string, std::string> Environment() const;

 private:
  std::string root_;
};

// Removes a folder tree, making read-only folders writable first.
void RemoveTree(const std::string& path);

}  // namespace e2e
