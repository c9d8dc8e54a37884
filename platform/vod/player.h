// A media player over libmpv that draws into a native window given by its X11 id.
// Control calls (any thread) are queued to the player's own thread, which owns
// the mpv handle, drains its events and calls the listener; the getters read
// values that thread keeps current. Destroying the player joins that thread, so
// the listener must not wait for the destroying thread.
#pragma once

#include <condition_variable>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "vod/player_listener.h"
#include "vod/source.h"
#include "vod/types.h"

struct mpv_handle;
struct mpv_event;

namespace vod {

using LogCallback = void (*)(void* userData, int level, const char* text);
using EventReportCallback = void (*)(void* userData, const char* text);

class Player {
 public:
  static std::unique_ptr<Player> CreatePlayer();
  static void DestroyPlayer(std::unique_ptr<Player> player) { player.reset(); }
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Process-wide log output of every player, filtered by EnableLog's level.
  static void SetLogCallback(LogCallback callback, void* userData);
  static void EnableLog(int level);

  // Configuration; takes effect at the next Prepare (scaling also at once).
  void SetListener(PlayerListener* listener);  // not owned; outlives the player
  void SetEventReportCallback(EventReportCallback callback, void* userData);
  void SetView(std::uint64_t nativeWindowId);  // 0: no video output
  void SetScalingMode(int mode);
  void SetAudioOutput(const std::string& ao);  // mpv "ao" list; default $QALM_VOD_AO or mpv's
  void SetAutoPlay(bool autoPlay);
  void SetSource(const VidAuthSource& source);
  void SetSource(const UrlSource& source);

  // Asynchronous: resolves a vid-auth source through the VOD service, opens the
  // media and reports kEventPrepared or OnError.
  void Prepare();
  void Start();
  void Pause();
  void Stop();
  void SeekTo(std::int64_t positionMs, int mode);
  void SetSpeed(float rate);

  std::int64_t GetDuration() const { return durationMs_.load(); }
  std::int64_t GetCurrentPosition() const { return positionMs_.load(); }
  float GetSpeed() const { return speed_.load(); }
  bool IsPaused() const { return paused_.load(); }

 private:
  Player() = default;
  void Post(std::function<void()> command);
  void Run();
  void DoPrepare();
  void DoSeek(std::int64_t positionMs, int mode);
  bool EnsureHandle();
  void ApplyScaling();
  void HandleEvent(const mpv_event& event);
  void HandleProperty(const mpv_event& event);
  void Report(const std::string& text);
  void Fail(int code, const std::string& message);
  static void Wakeup(void* self);

  // Guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> commands_;
  bool mpvWoke_ = false;
  bool quit_ = false;
  std::uint64_t wid_ = 0;
  int scalingMode_ = kScaleAspectFit;
  std::string ao_;
  bool autoPlay_ = false;
  bool hasVidSource_ = false;
  VidAuthSource vidSource_;
  UrlSource urlSource_;
  PlayerListener* listener_ = nullptr;
  EventReportCallback reportCallback_ = nullptr;
  void* reportUserData_ = nullptr;
  std::thread thread_;

  // Player thread only.
  mpv_handle* mpv_ = nullptr;
  std::int64_t entryId_ = -1;     // playlist entry of the current load
  bool loaded_ = false;           // FILE_LOADED seen for entryId_
  bool firstFrameShown_ = false;
  bool bufferingNow_ = false;
  bool eofReported_ = false;
  bool userPaused_ = false;
  std::int64_t pendingSeekMs_ = -1;
  int pendingSeekMode_ = 0;

  std::atomic<std::int64_t> durationMs_{0};
  std::atomic<std::int64_t> positionMs_{0};
  std::atomic<float> speed_{1.0f};
  std::atomic<bool> paused_{false};
};

}  // namespace vod
