// Keeps the display and the system awake while a video plays, through the
// desktop's org.freedesktop.ScreenSaver Inhibit call on the session bus. Without a
// session bus or without the service nothing happens. Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>

class KeepAwake {
 public:
  KeepAwake() = default;
  ~KeepAwake();  // releases the inhibition
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;

  // Asks once; later calls return at once. True while an inhibition is held.
  bool Hold();

 private:
  std::mutex mutex_;
  bool asked_ = false;   // guarded by mutex_
  uint32_t cookie_ = 0;  // guarded by mutex_; 0 when nothing is held
};
