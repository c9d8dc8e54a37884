// What a player reports. Every call arrives on the player's own thread; an
// implementation must not block on the thread that destroys the player.
#pragma once

#include <cstdint>
#include <string>

#include "vod/types.h"

namespace vod {

class Player;

class PlayerListener {
 public:
  virtual ~PlayerListener() = default;
  // Informational events with a text (PlayerTextEvent codes).
  virtual void OnEventWithText(Player* player, int code, const std::string& text) {
    (void)player, (void)code, (void)text;
  }
  // State events (PlayerEvent types).
  virtual void OnEvent(Player* player, int type) { (void)player, (void)type; }
  virtual void OnError(Player* player, const ErrorInfo& error) { (void)player, (void)error; }
  // The video's size became known: width, height, rotation in degrees.
  virtual void OnVideoSizeChanged(Player* player, int width, int height, int rotation) {
    (void)player, (void)width, (void)height, (void)rotation;
  }
  // About twice a second while playing: the position in milliseconds.
  virtual void OnCurrentPositionUpdate(Player* player, std::int64_t positionMs) {
    (void)player, (void)positionMs;
  }
  // How far the media is buffered, in milliseconds.
  virtual void OnBufferedPositionUpdate(Player* player, std::int64_t positionMs) {
    (void)player, (void)positionMs;
  }
  virtual void OnCompletion(Player* player) { (void)player; }
  virtual void OnSeekEnd(Player* player) { (void)player; }
};

}  // namespace vod
