// LoginWorker: after a successful login, loads the account's course tree on a thread
// of its own and posts WM_LOGIN_DONE to the login background window.
#pragma once

#include "win/types.h"

// Starts the worker unless one is still running (false then). Any later
// WM_LOGIN_DONE goes to notifyWindow; a window gone by then just drops it.
bool StartLoginWorker(win::HWND notifyWindow);
// True from a successful start until the worker has posted its message.
bool IsLoginWorkerRunning();
