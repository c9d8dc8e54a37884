// Entries are kept only for keys that failed; a forgotten entry is dropped on its next use.
#include "guess_throttle.h"

#include <algorithm>

int64_t GuessThrottle::LockedFor(const std::string& key, int64_t now) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return 0;
  return it->second.lockedUntil > now ? it->second.lockedUntil - now : 0;
}

void GuessThrottle::Failed(const std::string& key, const Policy& policy, int64_t now) {
  std::lock_guard lock(mutex_);
  Entry& e = entries_[key];
  // Starts over only when the last failure is older than forgetSeconds and no lock is still
  // running, so waiting out the forget time during a lock does not clear it.
  if (e.failures > 0 && now - e.lastFailure >= policy.forgetSeconds && now >= e.lockedUntil) e = Entry{};
  ++e.failures;
  e.lastFailure = now;
  const int over = e.failures - policy.freeAttempts;
  if (over > 0) {
    // With the defaults, failure 6 locks 30 s, 7 locks 60 s, 8 locks 120 s; 11 would be 960 s and
    // is cut to 900. Capping the shift at 20 keeps it in range.
    const int64_t lockSeconds =
        std::min<int64_t>(policy.firstLockSeconds << std::min(over - 1, 20), policy.maxLockSeconds);
    // max keeps a longer lock already running.
    e.lockedUntil = std::max(e.lockedUntil, now + lockSeconds);
  }
}

void GuessThrottle::Succeeded(const std::string& key) {
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}
