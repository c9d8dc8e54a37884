// The native window the video is drawn into: a plain X11 child window filling the
// player window's client area. The toolkit never paints it, so the picture does not
// flicker when the window repaints, moves or resizes; it takes no input, so clicks and
// keys reach the player window. UI thread only.
#pragma once

#include <cstdint>

#include "win/types.h"

class PlayerVideoSurface {
 public:
  // Creates the surface over owner's client area and names it as owner's video surface.
  // Without an X11 display nothing is created and the video keeps its default target.
  explicit PlayerVideoSurface(win::HWND owner);
  ~PlayerVideoSurface();
  PlayerVideoSurface(const PlayerVideoSurface&) = delete;
  PlayerVideoSurface& operator=(const PlayerVideoSurface&) = delete;

  void Resize(int width, int height);
  uint64_t Id() const { return xid_; }

 private:
  win::HWND owner_ = nullptr;
  void* display_ = nullptr;  // the X11 Display of the toolkit
  uint64_t xid_ = 0;
};
