// Messages and timers of the login windows.
#pragma once

#include "win/types.h"

// LoginWorker → background window: the course tree is loaded, hand over.
inline constexpr win::UINT WM_LOGIN_DONE = win::WM_USER + 1;  // 1025
// Request threads → the login form: the reply of a login, an SMS code or a voice code
// request, carried as an owned LoginReply payload.
inline constexpr win::UINT WM_LOGIN_REPLY = 1080;
inline constexpr win::UINT WM_SMS_CODE_REPLY = 1081;
inline constexpr win::UINT WM_VOICE_CODE_REPLY = 1082;

inline constexpr win::UINT_PTR TIMER_SMS_COUNTDOWN = 1028;
inline constexpr win::UINT_PTR TIMER_VOICE_TIP = 1029;
inline constexpr win::UINT_PTR TIMER_ERROR_TIP = 1055;
