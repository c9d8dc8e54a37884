// The player wrapper.
#include "player/alivc_live_player.h"

#include <cerrno>
#include <cstdlib>

#include "player/player_messages.h"
#include "player/video_surface.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "vod/service.h"
#include "win/message.h"

namespace {

// The region passed with the video id and play auth when the online source is resolved.
constexpr const char* kRegion = "cn-shanghai";
constexpr const char* kAppFile = "encryptedApp.dat";

void EventReport(void* userData, const char* text) {
  (void)userData;
  LogNarrow(text ? text : "");
}

void PlayerLog(void* userData, int level, const char* text) {
  (void)userData;
  (void)level;
  LogNarrow(text ? text : "");
}

}  // namespace

// The VOD service is set up before Configure creates the player; then the source is set, and
// Prepare with auto-play leads to the prepared and first-frame events below.
AlivcLivePlayer::AlivcLivePlayer(const std::string& videoId, const std::string& playAuth,
                                 const std::string& resumeSeconds, win::HWND window)
    : window_(window), videoId_(videoId), playAuth_(playAuth), resumeSeconds_(resumeSeconds) {
  // The online source is resolved by the VOD service, so it must know where that is:
  // the school's configured API host, whatever the application file was built with.
  vod::SetServiceEndpoint(GetSettings().apiHost);
  vod::InitPrivateService(kAppFile, GetSettings().caFile);
  Configure(true);
  vod::VidAuthSource source;
  source.InitWithVid(videoId_, playAuth_, kRegion, nullptr);
  player_->SetSource(source);
  LogNormal("准备AliPlayer");
  player_->SetAutoPlay(true);
  player_->Prepare();
  player_->SetSpeed(1.0f);
}

// Skips the service setup, and Configure skips its creation log lines.
AlivcLivePlayer::AlivcLivePlayer(const std::string& localPath, win::HWND window)
    : window_(window), sourcePath_(localPath) {
  Configure(false);
  vod::UrlSource source;
  source.SetUrl(sourcePath_);
  player_->SetSource(source);
  player_->SetAutoPlay(true);
  player_->Prepare();
  player_->SetSpeed(1.0f);
}

AlivcLivePlayer::~AlivcLivePlayer() {
  // Callbacks still running on the player's thread use the player they are given,
  // never player_, which is cleared while the player is destroyed.
  if (player_) {
    player_->Stop();
    vod::Player::DestroyPlayer(std::move(player_));
  }
}

// Creates player_, makes this its listener and draws into the window's video surface; the log
// callback and level are static player settings, set again on every construction.
void AlivcLivePlayer::Configure(bool logCreation) {
  if (logCreation) LogNormal("创建AliPlayer");
  player_ = vod::Player::CreatePlayer();
  if (logCreation) LogNormal("设置Listener");
  player_->SetListener(this);
  LogNormal("设置EventReprotCallback");
  player_->SetEventReportCallback(&EventReport, this);
  LogNormal("设置播放窗口");
  player_->SetView(VideoSurfaceOf(window_));
  LogNormal("设置ScalingMode");
  player_->SetScalingMode(vod::kScaleAspectFit);
  LogNormal("设置LogCallback");
  vod::Player::SetLogCallback(&PlayerLog, nullptr);
  LogNormal("设置LOG_LEVEL_ERROR");
  vod::Player::EnableLog(vod::kLogError);
}

// Example: "90" with a 600000 ms duration gives 90000; "700" gives 0, since 700000 is not before
// the end; "abc" gives 0.
int64_t AlivcLivePlayer::ResumeTargetMs(const std::string& resumeSeconds, int64_t durationMs) {
  // A plain decimal conversion: empty or non-numeric text counts as 0. The product is
  // taken in 64 bits so that a huge value cannot wrap round to a point inside the video.
  errno = 0;
  long long seconds = std::strtoll(resumeSeconds.c_str(), nullptr, 10);
  // The INT64_MAX / 1000 bound keeps the multiplication below in range.
  if (errno == ERANGE || seconds < 0 || seconds > INT64_MAX / 1000) return 0;
  int64_t target = static_cast<int64_t>(seconds) * 1000;
  return target < durationMs ? target : 0;
}

// Position and duration are read from the player passed in and posted to the window as a
// PlayerProgress payload.
void AlivcLivePlayer::PostProgress(vod::Player* player, win::UINT message) {
  PlayerProgress progress{player->GetCurrentPosition(), player->GetDuration()};
  win::PostMessage(window_, message, 0, 0, win::MakePayload(progress));
}

void AlivcLivePlayer::OnEventWithText(vod::Player* player, int code, const std::string& text) {
  (void)player;
  // These codes are only logged, except that code 108 also tells the window that playing has
  // begun.
  switch (code) {
    case 102:
    case 105:
    case 106:
    case 108:
    case 110:
    case 111:
    case 112:
    case 117:
    case 805371905:
      LogError(text);
      if (code == 108) win::PostMessage(window_, WM_PLAYER_PLAYING);
      break;
    default:
      break;
  }
}

void AlivcLivePlayer::OnEvent(vod::Player* player, int type) {
  switch (type) {
    // Time text, duration and position are posted before WM_PLAYER_PREPARED, so the window already
    // has them when it handles the prepared notice.
    case vod::kEventPrepared:
      LogNormal("视频播放准备完成");
      PostProgress(player, WM_PLAYER_TIME_TEXT);
      PostProgress(player, WM_PLAYER_DURATION);
      PostProgress(player, WM_PLAYER_POSITION);
      win::PostMessage(window_, WM_PLAYER_PREPARED);
      break;
    case vod::kEventFirstFrame:
      LogNormal("首帧显示事件");
      // A target of 0 starts playback from the beginning.
      player->SeekTo(ResumeTargetMs(resumeSeconds_, player->GetDuration()), vod::kSeekAccurate);
      win::PostMessage(window_, WM_PLAYER_PLAYING);
      break;
    case vod::kEventBufferingStart:
      LogNormal("缓冲开始事件");
      break;
    default:
      break;
  }
}

void AlivcLivePlayer::OnError(vod::Player* player, const vod::ErrorInfo& error) {
  (void)player;
  LogError("ErrorMessage:" + error.message);
}

void AlivcLivePlayer::OnCurrentPositionUpdate(vod::Player* player, int64_t positionMs) {
  (void)player;
  (void)positionMs;
  keepAwake_.Hold();
  // Each update posts the time text, then the position.
  PostProgress(player, WM_PLAYER_TIME_TEXT);
  PostProgress(player, WM_PLAYER_POSITION);
}
