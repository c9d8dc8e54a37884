// The player as a user sees it: the video window with two bar windows laid over it,
// the title bar (102 high, skin/video_title_dlg.xml) across its top and the control
// bar (60 high, skin/LocalMediaPlayerControlWnd.xml) across its bottom.
#pragma once

#include "e2e/main_screen.h"

namespace e2e::player {

inline constexpr const char* kClass = "localMediaPlayerWndClass";
inline constexpr const char* kTitleClass = "videoTitleDlgClass";
inline constexpr const char* kControlClass = "localMediaPlayerControlWndClass";
inline constexpr int kTitleHeight = 102;
inline constexpr int kControlHeight = 60;

// Title bar: minimise, maximise and close are 40 × 40 at its top right (inset 4).
inline constexpr Point CloseButton(int titleWidth) { return {titleWidth - 4 - 20, 20}; }

// Control bar: the progress slider is its top 16 rows, 10 in from both sides; a press
// on it seeks to the fraction of the lesson where it lands.
inline constexpr Point ProgressAt(int barWidth, double fraction) {
  return {10 + static_cast<int>((barWidth - 20) * fraction), 8};
}
// The time text ("01:15/03:00") right of the 36-wide play button, under the slider.
inline constexpr Rect kTimeText{62, 18, 180, 36};

}  // namespace e2e::player
