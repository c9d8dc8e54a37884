// Where a player window's video is drawn: the X11 id of a native window. A window
// may name a surface of its own (a native child over its video area); otherwise the
// video fills the whole window. UI thread only.
#pragma once

#include <cstdint>

#include "win/types.h"

// Names the native surface for the window's video; 0 removes it.
void SetVideoSurface(win::HWND hwnd, uint64_t xid);
// The surface named for the window, else the window's own X11 id (made native on
// demand), else 0 (no display: the video is decoded but not shown).
uint64_t VideoSurfaceOf(win::HWND hwnd);
