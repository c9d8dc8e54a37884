// Internal to the window layer: GDK key values to Win32 virtual key codes and back.
#pragma once

#include "win/types.h"

namespace win::detail {

// 0 for keys without a virtual key code.
UINT VkFromKeyval(unsigned int keyval);
// The key value that a virtual key code stands for (letters in lower case), or 0.
unsigned int KeyvalFromVk(UINT vk);
// The character a key press types for WM_CHAR (BackSpace 8, Tab 9, Return 13,
// Escape 27 included), or 0.
unsigned int CharFromKeyval(unsigned int keyval);

}  // namespace win::detail
