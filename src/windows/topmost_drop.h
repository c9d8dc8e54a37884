// A window a sender made top-most (so it shows above the others) becomes an ordinary
// window again a moment later. The about and tree windows use this. UI thread only.
#pragma once

#include "win/types.h"

// Starts (or restarts) the one-shot wait after which hwnd stops being top-most.
void DropTopmostLater(win::HWND hwnd);
// The wait's WM_TIMER: hwnd stops being top-most. True when the message was that timer.
bool OnDropTopmostTimer(win::HWND hwnd, win::UINT uMsg, win::WPARAM wParam);
// WM_DROP_TOPMOST_LATER: starts the wait. True when the message was that request.
bool OnDropTopmostRequest(win::HWND hwnd, win::UINT uMsg);
