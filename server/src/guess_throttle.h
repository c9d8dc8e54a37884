// Slows down guessing of passwords and login codes: wrong attempts are counted per key
// (an account, a mobile number, a peer address); past a free allowance every further
// wrong attempt locks the key, each lock twice as long as the last, up to a ceiling. A locked
// key is refused without checking, so even the right answer waits. Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class GuessThrottle {
 public:
  struct Policy {
    int freeAttempts = 5;       // wrong attempts before the first lock
    int64_t firstLockSeconds = 30;
    int64_t maxLockSeconds = 900;
    int64_t forgetSeconds = 3600;  // a key without wrong attempts this long starts over
  };

  // Seconds key stays locked at now (0: not locked).
  int64_t LockedFor(const std::string& key, int64_t now);
  void Failed(const std::string& key, const Policy& policy, int64_t now);
  void Succeeded(const std::string& key);

 private:
  struct Entry {
    int failures = 0;
    int64_t lastFailure = 0;
    int64_t lockedUntil = 0;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};
