// Messages the player wrapper posts to the player window.
#pragma once

#include <cstdint>

#include "win/types.h"

constexpr win::UINT WM_PLAYER_TIME_TEXT = 1537;  // prepared; every position update
constexpr win::UINT WM_PLAYER_DURATION = 1538;   // prepared
constexpr win::UINT WM_PLAYER_POSITION = 1539;   // prepared; every position update
constexpr win::UINT WM_PLAYER_PREPARED = 1540;   // prepared
constexpr win::UINT WM_PLAYER_PLAYING = 1543;    // first frame shown, or playback resumed

// Payload of 1537 to 1539: the player's position and duration when the message was
// posted. wParam and lParam stay 0; a window may as well ask the player itself.
struct PlayerProgress {
  int64_t positionMs = 0;
  int64_t durationMs = 0;
};
