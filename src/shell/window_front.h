// Bringing a window of the program to the front (the answer to a second start).
#pragma once

#include "win/types.h"

// Shows the window (restored when minimised), raises it and gives it the keyboard
// focus. Does nothing for a handle that is not a live window of this process.
void BringWindowToFront(win::HWND hwnd);
