// The player wrapper: one VOD player for one player window. It configures the
// player, gives it the lesson (by video id and play auth, or a downloaded playlist),
// prepares it with auto-play, and turns the player's callbacks into messages posted
// to the window. Constructed and destroyed on the UI thread; the listener
// operations run on the player's thread and only log, post and call the player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "player/keep_awake.h"
#include "vod/player.h"
#include "win/types.h"

class AlivcLivePlayer : public vod::PlayerListener {
 public:
  // Online lesson. resumeSeconds: decimal whole seconds to resume at on the first frame.
  AlivcLivePlayer(const std::string& videoId, const std::string& playAuth, const std::string& resumeSeconds,
                  win::HWND window);
  // Downloaded lesson: its local playlist. The caller initialises the VOD service first.
  AlivcLivePlayer(const std::string& localPath, win::HWND window);
  ~AlivcLivePlayer() override;
  AlivcLivePlayer(const AlivcLivePlayer&) = delete;
  AlivcLivePlayer& operator=(const AlivcLivePlayer&) = delete;

  // The player the window drives (start, pause, seek, speed, position, duration).
  vod::Player* GetPlayer() const { return player_.get(); }

  // Where the first frame seeks to: the resume seconds in milliseconds when that is
  // before the end, else the beginning (also for empty, non-numeric or negative text
  // and an unknown duration).
  static int64_t ResumeTargetMs(const std::string& resumeSeconds, int64_t durationMs);

  void OnEventWithText(vod::Player* player, int code, const std::string& text) override;
  void OnEvent(vod::Player* player, int type) override;
  void OnError(vod::Player* player, const vod::ErrorInfo& error) override;
  void OnCurrentPositionUpdate(vod::Player* player, int64_t positionMs) override;

 private:
  void Configure(bool logCreation);
  void PostProgress(vod::Player* player, win::UINT message);

  std::unique_ptr<vod::Player> player_;
  win::HWND window_ = nullptr;
  std::string sourcePath_;
  std::string videoId_;
  std::string playAuth_;
  std::string resumeSeconds_;
  KeepAwake keepAwake_;
};
