// The window type a top-level window gets from its styles when its creator names none.
#include "win/window_type.h"

#include "win/window.h"

namespace win {

WindowType DefaultWindowType(uint32_t exStyle) {
  return (exStyle & WS_EX_TOOLWINDOW) ? WindowType::Utility : WindowType::Normal;
}

}  // namespace win
