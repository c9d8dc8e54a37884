// Whether an object still exists, for work that runs later than the call that queued
// it: the object holds a LifeGuard, the queued work a LifeToken taken from it. Both are
// used on the UI thread, where objects die and posted tasks run, so a token checked
// there stays valid until the work returns to the loop.
#pragma once

#include <memory>
#include <utility>

namespace win {

class LifeToken {
 public:
  LifeToken() = default;
  // True while the guard's owner lives.
  bool Alive() const { return !life_.expired(); }
  explicit operator bool() const { return Alive(); }

 private:
  friend class LifeGuard;
  explicit LifeToken(std::weak_ptr<const void> life) : life_(std::move(life)) {}
  std::weak_ptr<const void> life_;
};

class LifeGuard {
 public:
  LifeGuard() = default;
  ~LifeGuard() = default;
  LifeGuard(const LifeGuard&) = delete;
  LifeGuard& operator=(const LifeGuard&) = delete;

  LifeToken Token() const { return LifeToken(life_); }
  // Ends the life early, at the start of the owner's destructor, so that work run
  // while the owner's members are being torn down already sees it gone.
  void Expire() { life_.reset(); }

 private:
  std::shared_ptr<const void> life_ = std::make_shared<char>(0);
};

}  // namespace win
