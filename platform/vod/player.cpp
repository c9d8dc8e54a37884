// The libmpv player: commands and events on the player's own thread.
#include "vod/player.h"

#include <mpv/client.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <future>

#include "vod/service.h"
#include "win/diag.h"

namespace vod {

namespace {

// The log callback and its user data are process-wide, shared by every Player; both are written
// under this mutex in SetLogCallback and read under it in DeliverLog.
std::mutex gLogMutex;
LogCallback gLogCallback = nullptr;  // guarded by gLogMutex
void* gLogUserData = nullptr;
// Read only when a handle is created in EnsureHandle, so EnableLog changes the level requested
// from mpv only for handles created afterwards.
std::atomic<int> gLogLevel{kLogError};

// Passed as reply_userdata to mpv_observe_property and returned in event.reply_userdata, which
// HandleProperty switches on; the ids are consecutive from 1.
enum PropertyId : std::uint64_t {
  kPropTimePos = 1,
  kPropDuration,
  kPropPause,
  kPropPausedForCache,
  kPropEofReached,
  kPropWidth,
  kPropHeight,
  kPropCacheTime,
};

// The thresholds are tested in ascending order, so a level lying between two constants takes the
// name of the next higher one; anything above kLogDebug requests "trace".
const char* MpvLevelName(int level) {
  if (level <= kLogNone) return "no";
  if (level <= kLogFatal) return "fatal";
  if (level <= kLogError) return "error";
  if (level <= kLogWarning) return "warn";
  if (level <= kLogInfo) return "info";
  if (level <= 40) return "v";
  if (level <= kLogDebug) return "debug";
  return "trace";
}

// Runs on the player thread for each mpv log event and calls the callback while holding gLogMutex,
// so a callback that calls SetLogCallback would block forever on this non-recursive mutex.
void DeliverLog(int level, const std::string& text) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  if (gLogCallback) gLogCallback(gLogUserData, level, text.c_str());
}

}  // namespace

// LC_NUMERIC is set for the whole process, not only for this player.
std::unique_ptr<Player> Player::CreatePlayer() {
  // libmpv refuses to start unless numbers are formatted the C way.
  std::setlocale(LC_NUMERIC, "C");
  return std::unique_ptr<Player>(new Player());
}

// Run checks quit_ before taking the queue, so commands still waiting are dropped; after the join,
// Run has already destroyed the mpv handle. Post ignores anything sent once quit_ is set.
Player::~Player() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Player::SetLogCallback(LogCallback callback, void* userData) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  gLogCallback = callback;
  gLogUserData = userData;
}

void Player::EnableLog(int level) { gLogLevel.store(level); }

void Player::SetListener(PlayerListener* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = listener;
}

void Player::SetEventReportCallback(EventReportCallback callback, void* userData) {
  std::lock_guard<std::mutex> lock(mutex_);
  reportCallback_ = callback;
  reportUserData_ = userData;
}

void Player::SetView(std::uint64_t nativeWindowId) {
  std::lock_guard<std::mutex> lock(mutex_);
  wid_ = nativeWindowId;
}

// The mode is stored first so that a handle created later picks it up in EnsureHandle; the posted
// ApplyScaling does nothing while no handle exists.
void Player::SetScalingMode(int mode) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scalingMode_ = mode;
  }
  Post([this] { ApplyScaling(); });
}

// ao_ and wid_ are read only when EnsureHandle creates the handle, and the handle lives until
// destruction, so changes made after the first Prepare do not reach the running player.
void Player::SetAudioOutput(const std::string& ao) {
  std::lock_guard<std::mutex> lock(mutex_);
  ao_ = ao;
}

void Player::SetAutoPlay(bool autoPlay) {
  std::lock_guard<std::mutex> lock(mutex_);
  autoPlay_ = autoPlay;
}

// The two SetSource overloads keep both sources; the last call decides, through hasVidSource_,
// which one DoPrepare uses.
void Player::SetSource(const VidAuthSource& source) {
  std::lock_guard<std::mutex> lock(mutex_);
  vidSource_ = source;
  hasVidSource_ = true;
}

void Player::SetSource(const UrlSource& source) {
  std::lock_guard<std::mutex> lock(mutex_);
  urlSource_ = source;
  hasVidSource_ = false;
}

void Player::Prepare() { Post([this] { DoPrepare(); }); }

// Before the first Prepare has created a handle, Start, Pause, Stop and speed changes find mpv_
// null and do nothing.
void Player::Start() {
  Post([this] {
    if (!mpv_) return;
    if (eofReported_) {
      // Starting a finished video plays it again from the beginning.
      eofReported_ = false;
      DoSeek(0, kSeekAccurate);
    }
    userPaused_ = false;
    mpv_set_property_string(mpv_, "pause", "no");
  });
}

void Player::Pause() {
  Post([this] {
    if (!mpv_) return;
    userPaused_ = true;
    mpv_set_property_string(mpv_, "pause", "yes");
  });
}

// Clearing pendingSeekMs_ keeps a seek requested before loading from being applied to the next
// file.
void Player::Stop() {
  Post([this] {
    if (!mpv_) return;
    const char* cmd[] = {"stop", nullptr};
    mpv_command(mpv_, cmd);
    loaded_ = false;
    firstFrameShown_ = false;
    pendingSeekMs_ = -1;
  });
}

void Player::SeekTo(std::int64_t positionMs, int mode) {
  Post([this, positionMs, mode] { DoSeek(positionMs, mode); });
}

void Player::SetSpeed(float rate) {
  // The negated comparison also rejects NaN. The rate is kept in speed_ so DoPrepare applies it
  // again to every later file.
  if (!(rate > 0.0f)) return;
  speed_.store(rate);
  Post([this, rate] {
    if (!mpv_) return;
    double value = rate;
    mpv_set_property(mpv_, "speed", MPV_FORMAT_DOUBLE, &value);
  });
}

// The thread is started lazily by the first command, under mutex_, so at most one is ever created.
void Player::Post(std::function<void()> command) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quit_) return;
    commands_.push_back(std::move(command));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_all();
}

// mpvWoke_ makes Run drain the mpv event queue even when no command is waiting.
void Player::Wakeup(void* self) {
  // Called by libmpv on any of its threads: only signal, never call into mpv here.
  auto* player = static_cast<Player*>(self);
  {
    std::lock_guard<std::mutex> lock(player->mutex_);
    player->mpvWoke_ = true;
  }
  player->wake_.notify_all();
}

// Each pass waits for a command, an mpv wakeup, quit or the next 500 ms tick; runs the commands
// outside the lock so they may take mutex_ themselves; drains the mpv events; and on a tick
// reports the position.
void Player::Run() {
  using Clock = std::chrono::steady_clock;
  const auto tickPeriod = std::chrono::milliseconds(500);
  auto nextTick = Clock::now() + tickPeriod;
  for (;;) {
    std::deque<std::function<void()>> commands;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // When nextTick passes with the predicate false, the wait returns anyway and the pass runs
      // with an empty queue, which is what drives the periodic position updates.
      wake_.wait_until(lock, nextTick, [this] { return quit_ || mpvWoke_ || !commands_.empty(); });
      if (quit_) break;
      commands.swap(commands_);
      mpvWoke_ = false;
    }
    for (auto& command : commands) command();
    while (mpv_) {
      // A zero timeout makes this poll: MPV_EVENT_NONE means the queue is empty, and the loop
      // stops without blocking.
      mpv_event* event = mpv_wait_event(mpv_, 0);
      if (event->event_id == MPV_EVENT_NONE) break;
      HandleEvent(*event);
    }
    if (Clock::now() >= nextTick) {
      // The next tick is measured from now rather than from the missed tick, so a long command
      // causes one late update, not a burst. With 500 ms, updates come about twice a second.
      nextTick = Clock::now() + tickPeriod;
      // Positions are reported only while a file is loaded, its first frame has shown, it is not
      // paused and completion has not been reported.
      if (loaded_ && firstFrameShown_ && !paused_.load() && !eofReported_) {
        PlayerListener* listener;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          listener = listener_;
        }
        if (listener) listener->OnCurrentPositionUpdate(this, positionMs_.load());
      }
    }
  }
  if (mpv_) {
    // The wakeup callback is removed before the handle is destroyed so libmpv cannot call Wakeup
    // while the player is being torn down.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
    mpv_ = nullptr;
  }
}

// Creates the handle once; later calls return at once. If creation fails, mpv_ stays null and the
// next Prepare tries again.
bool Player::EnsureHandle() {
  if (mpv_) return true;
  std::uint64_t wid;
  std::string ao;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wid = wid_;
    ao = ao_;
  }
  // The environment variable is consulted only when SetAudioOutput gave no output.
  if (ao.empty()) {
    const char* env = std::getenv("QALM_VOD_AO");
    if (env) ao = env;
  }
  mpv_handle* h = mpv_create();
  if (!h) return false;
  // A rejected option is only logged; the handle is still created with mpv's default for it.
  auto opt = [h](const char* name, const std::string& value) {
    int rc = mpv_set_option_string(h, name, value.c_str());
    if (rc < 0) {
      win::Diag(win::DiagLevel::Error, std::string("vod: mpv option ") + name + ": " + mpv_error_string(rc));
    }
  };
  // A non-zero window id embeds video into that window; zero selects the null video output, so
  // only audio and events remain.
  if (wid != 0) {
    auto id = static_cast<int64_t>(wid);
    mpv_set_option(h, "wid", MPV_FORMAT_INT64, &id);
    // Software OpenGL is all a virtual display offers; plain X11 output is the fallback.
    opt("vo", "gpu,x11");
    opt("gpu-sw", "yes");
  } else {
    opt("vo", "null");
  }
  if (!ao.empty()) opt("ao", ao);
  opt("config", "no");
  opt("terminal", "no");
  opt("load-scripts", "no");
  opt("hwdec", "auto-safe");
  opt("keep-open", "yes");
  opt("idle", "yes");
  opt("force-window", "no");
  opt("input-default-bindings", "no");
  opt("input-vo-keyboard", "no");
  opt("input-cursor", "no");
  opt("cursor-autohide", "no");
  opt("osc", "no");
  opt("osd-level", "0");
  opt("ytdl", "no");
  opt("network-timeout", "20");
  // Local playlists may reference only files with media extensions; downloaded
  // AES-128 lessons also reference their ".key" files.
  {
    // Static char arrays are used because mpv_node and mpv_node_list take non-const char pointers,
    // which string literals cannot bind to.
    static char kKey[] = "allowed_extensions";
    static char kValue[] =
        "3gp,aac,avi,ac3,eac3,flac,mkv,m3u8,m4a,m4s,m4v,mpg,mov,mp2,mp3,mp4,mpeg,mpegts,ogg,ogv,oga,ts,vob,vtt,"
        "wav,webvtt,cmfv,cmfa,ec3,fmp4,key";
    mpv_node value{};
    value.format = MPV_FORMAT_STRING;
    value.u.string = kValue;
    char* keys[] = {kKey};
    mpv_node_list list{1, &value, keys};
    mpv_node map{};
    map.format = MPV_FORMAT_NODE_MAP;
    map.u.list = &list;
    int rc = mpv_set_option(h, "demuxer-lavf-o", MPV_FORMAT_NODE, &map);
    if (rc < 0) win::Diag(win::DiagLevel::Error, std::string("vod: demuxer options: ") + mpv_error_string(rc));
  }
  // mpv does not verify TLS peers unless told to.
  opt("tls-verify", "yes");
  // An empty CA file path leaves mpv on its default certificate store.
  ServiceConfig service = CurrentServiceConfig();
  if (!service.caFile.empty()) opt("tls-ca-file", service.caFile);
  // The level name comes from MpvLevelName, so mpv sends only messages at or above the level set
  // through EnableLog.
  mpv_request_log_messages(h, MpvLevelName(gLogLevel.load()));
  mpv_observe_property(h, kPropTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  mpv_observe_property(h, kPropDuration, "duration", MPV_FORMAT_DOUBLE);
  mpv_observe_property(h, kPropPause, "pause", MPV_FORMAT_FLAG);
  mpv_observe_property(h, kPropPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
  mpv_observe_property(h, kPropEofReached, "eof-reached", MPV_FORMAT_FLAG);
  mpv_observe_property(h, kPropWidth, "width", MPV_FORMAT_INT64);
  mpv_observe_property(h, kPropHeight, "height", MPV_FORMAT_INT64);
  mpv_observe_property(h, kPropCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
  mpv_set_wakeup_callback(h, &Player::Wakeup, this);
  // On failure the wakeup callback is removed before the half-built handle is destroyed, and mpv_
  // is left null.
  if (mpv_initialize(h) < 0) {
    mpv_set_wakeup_callback(h, nullptr, nullptr);
    mpv_terminate_destroy(h);
    return false;
  }
  mpv_ = h;
  // Applies the scaling mode stored before the handle existed.
  ApplyScaling();
  return true;
}

void Player::ApplyScaling() {
  if (!mpv_) return;
  int mode;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mode = scalingMode_;
  }
  // kScaleToFill drops the aspect ratio; kScaleAspectFill keeps it and sets panscan to 1.0,
  // filling the window by cropping; any other mode fits the video inside the window.
  mpv_set_property_string(mpv_, "keepaspect", mode == kScaleToFill ? "no" : "yes");
  mpv_set_property_string(mpv_, "panscan", mode == kScaleAspectFill ? "1.0" : "0.0");
}

// Snapshots the settings under the lock, then works without it, so setters called meanwhile affect
// only the next Prepare.
void Player::DoPrepare() {
  bool vid;
  VidAuthSource vidSource;
  UrlSource urlSource;
  bool autoPlay;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    vid = hasVidSource_;
    vidSource = vidSource_;
    urlSource = urlSource_;
    autoPlay = autoPlay_;
  }
  // The VOD service is asked while the player core starts: the two waits overlap.
  struct Resolved {
    bool ok = false;
    MediaInfo info;
    ErrorInfo error;
  };
  std::future<Resolved> resolving;
  if (vid) {
    // The lambda captures a copy of the source, so the background lookup does not touch player
    // state.
    resolving = std::async(std::launch::async, [vidSource] {
      Resolved r;
      r.ok = ResolvePlayInfo(vidSource, r.info, r.error);
      return r;
    });
  }
  // Creating the handle overlaps the service lookup; get() below then waits for whichever finishes
  // later.
  bool started = EnsureHandle();
  std::string url;
  if (vid) {
    Resolved r = resolving.get();
    // A failed lookup is reported before a failed handle, so when both fail the listener sees only
    // the lookup error.
    if (!r.ok) {
      Fail(r.error.code, r.error.message);
      return;
    }
    // Only the first track's URL is played.
    url = r.info.tracks.front().url;
  } else {
    url = urlSource.url();
  }
  if (url.empty()) {
    Fail(kErrorInvalidArgument, "no media source");
    return;
  }
  // A handle failure is reported only after the source checks have passed.
  if (!started) {
    Fail(kErrorPlayback, "the player back end could not start");
    return;
  }
  loaded_ = false;
  firstFrameShown_ = false;
  bufferingNow_ = false;
  eofReported_ = false;
  // With no entry id, END_FILE events of the replaced file are ignored until START_FILE records
  // the new one.
  entryId_ = -1;
  durationMs_.store(0);
  positionMs_.store(0);
  // The pause state is set before loadfile so the new file starts paused or playing as autoPlay
  // says.
  userPaused_ = !autoPlay;
  paused_.store(!autoPlay);
  mpv_set_property_string(mpv_, "pause", autoPlay ? "no" : "yes");
  double speed = speed_.load();
  mpv_set_property(mpv_, "speed", MPV_FORMAT_DOUBLE, &speed);
  const char* cmd[] = {"loadfile", url.c_str(), "replace", nullptr};
  int rc = mpv_command(mpv_, cmd);
  // "prepare started" is reported even when loadfile failed and OnError was already sent.
  if (rc < 0) Fail(kErrorPlayback, std::string("cannot open the media: ") + mpv_error_string(rc));
  Report("prepare started");
}

// A seek before FILE_LOADED is stored, and only the latest one is kept; HandleEvent applies it
// once the file is loaded.
void Player::DoSeek(std::int64_t positionMs, int mode) {
  if (!mpv_) return;
  if (!loaded_) {
    pendingSeekMs_ = positionMs;
    pendingSeekMode_ = mode;
    return;
  }
  // HLS streams begin a few milliseconds after 0, and a seek before their first
  // packet misses (playback goes on further ahead): the start is 100 ms in.
  if (positionMs < 100) positionMs = 100;
  std::string seconds = std::to_string(static_cast<double>(positionMs) / 1000.0);
  // kSeekInaccurate seeks to keyframes, kSeekAccurate seeks exactly, and any other mode leaves the
  // choice to mpv.
  const char* flags = mode == kSeekInaccurate ? "absolute+keyframes"
                      : mode == kSeekAccurate ? "absolute+exact"
                                              : "absolute";
  const char* cmd[] = {"seek", seconds.c_str(), flags, nullptr};
  int rc = mpv_command(mpv_, cmd);
  if (rc < 0) {
    win::Diag(win::DiagLevel::Error, std::string("vod: seek failed: ") + mpv_error_string(rc));
    return;
  }
  // Clearing the flag lets completion be reported again and keeps Start from rewinding to 0 after
  // a seek.
  eofReported_ = false;
}

void Player::HandleEvent(const mpv_event& event) {
  PlayerListener* listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listener = listener_;
  }
  switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
      auto* msg = static_cast<mpv_event_log_message*>(event.data);
      std::string text = std::string("[") + msg->prefix + "] " + msg->text;
      while (!text.empty() && text.back() == '\n') text.pop_back();
      // Scales mpv's levels by 8/10; for example, mpv's verbose level 50 becomes 40, which
      // MpvLevelName maps back to "v".
      DeliverLog(static_cast<int>(msg->log_level) * 8 / 10, text);
      break;
    }
    case MPV_EVENT_START_FILE: {
      auto* start = static_cast<mpv_event_start_file*>(event.data);
      // The id recorded here is what END_FILE events are matched against.
      entryId_ = start->playlist_entry_id;
      loaded_ = false;
      firstFrameShown_ = false;
      break;
    }
    case MPV_EVENT_FILE_LOADED: {
      loaded_ = true;
      double duration = 0;
      // The duration is read directly because its property change event may not have arrived yet.
      if (mpv_get_property(mpv_, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0) {
        durationMs_.store(static_cast<std::int64_t>(duration * 1000.0));
      }
      Report("prepared");
      if (listener) listener->OnEvent(this, kEventPrepared);
      // The deferred seek runs after the prepared event has been delivered.
      if (pendingSeekMs_ >= 0) {
        std::int64_t ms = pendingSeekMs_;
        pendingSeekMs_ = -1;
        DoSeek(ms, pendingSeekMode_);
      }
      break;
    }
    // After loading, the first restart marks the first frame; each later one ends a seek. Restarts
    // before loading are ignored.
    case MPV_EVENT_PLAYBACK_RESTART: {
      if (!loaded_) break;
      double pos = 0;
      if (mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &pos) >= 0) {
        positionMs_.store(static_cast<std::int64_t>(pos * 1000.0));
      }
      if (!firstFrameShown_) {
        firstFrameShown_ = true;
        Report("first frame");
        if (listener) listener->OnEvent(this, kEventFirstFrame);
      } else {
        if (listener) {
          listener->OnEvent(this, kEventSeekEnd);
          listener->OnSeekEnd(this);
        }
      }
      break;
    }
    case MPV_EVENT_END_FILE: {
      auto* end = static_cast<mpv_event_end_file*>(event.data);
      // Ends of other playlist entries, such as the file replaced by loadfile, are ignored.
      if (end->playlist_entry_id != entryId_) break;
      if (end->reason == MPV_END_FILE_REASON_ERROR) {
        loaded_ = false;
        Fail(kErrorPlayback, std::string("cannot play the media: ") + mpv_error_string(end->error));
      } else if (end->reason == MPV_END_FILE_REASON_EOF && !eofReported_) {
        eofReported_ = true;
        if (listener) {
          listener->OnEvent(this, kEventCompletion);
          listener->OnCompletion(this);
        }
      }
      break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
      HandleProperty(event);
      break;
    default:
      break;
  }
}

void Player::HandleProperty(const mpv_event& event) {
  auto* prop = static_cast<mpv_event_property*>(event.data);
  PlayerListener* listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listener = listener_;
  }
  // MPV_FORMAT_NONE means the property is currently unavailable, as before a file is loaded.
  bool hasValue = prop->format != MPV_FORMAT_NONE && prop->data;
  switch (event.reply_userdata) {
    case kPropTimePos:
      if (hasValue) positionMs_.store(static_cast<std::int64_t>(*static_cast<double*>(prop->data) * 1000.0));
      break;
    case kPropDuration:
      if (hasValue) durationMs_.store(static_cast<std::int64_t>(*static_cast<double*>(prop->data) * 1000.0));
      break;
    case kPropPause:
      // Flag properties arrive as int.
      if (hasValue) paused_.store(*static_cast<int*>(prop->data) != 0);
      break;
    // Only transitions are reported, so repeated values of the same state raise no event.
    case kPropPausedForCache: {
      bool stalled = hasValue && *static_cast<int*>(prop->data) != 0;
      if (stalled && !bufferingNow_) {
        bufferingNow_ = true;
        Report("buffering start");
        if (listener) listener->OnEvent(this, kEventBufferingStart);
      } else if (!stalled && bufferingNow_) {
        bufferingNow_ = false;
        Report("buffering end");
        if (listener) {
          listener->OnEvent(this, kEventBufferingEnd);
          // "playback resumed" is sent only when the user had not paused.
          if (!userPaused_) listener->OnEventWithText(this, kTextEventPlaybackResumed, "playback resumed");
        }
      }
      break;
    }
    case kPropEofReached:
      if (hasValue && *static_cast<int*>(prop->data) != 0 && loaded_ && !eofReported_) {
        eofReported_ = true;
        Report("completion");
        if (listener) {
          listener->OnEvent(this, kEventCompletion);
          listener->OnCompletion(this);
        }
      }
      break;
    case kPropWidth:
    case kPropHeight:
      // Only a height event notifies the listener, and it reads both current dimensions; a width
      // event does nothing.
      if (hasValue && listener && event.reply_userdata == kPropHeight) {
        std::int64_t w = 0, h = 0;
        mpv_get_property(mpv_, "width", MPV_FORMAT_INT64, &w);
        mpv_get_property(mpv_, "height", MPV_FORMAT_INT64, &h);
        if (w > 0 && h > 0) listener->OnVideoSizeChanged(this, static_cast<int>(w), static_cast<int>(h), 0);
      }
      break;
    case kPropCacheTime:
      // demuxer-cache-time arrives in seconds and is passed on in milliseconds.
      if (hasValue && listener) {
        listener->OnBufferedPositionUpdate(this,
                                           static_cast<std::int64_t>(*static_cast<double*>(prop->data) * 1000.0));
      }
      break;
    default:
      break;
  }
}

// The callback is copied under the lock and called outside it, so it may call the player's
// setters.
void Player::Report(const std::string& text) {
  EventReportCallback callback;
  void* userData;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    callback = reportCallback_;
    userData = reportUserData_;
  }
  if (callback) callback(userData, text.c_str());
}

// Runs on the player thread, so OnError arrives there like every other listener call.
void Player::Fail(int code, const std::string& message) {
  Report("error " + std::to_string(code) + " " + message);
  PlayerListener* listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listener = listener_;
  }
  if (listener) listener->OnError(this, ErrorInfo{code, message});
}

}  // namespace vod
