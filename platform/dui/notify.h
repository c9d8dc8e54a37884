// Notifications: what controls tell their window ("click", "selectchanged", ...).
// A window implements INotifyUI and is added to its paint manager's notifier list.
#pragma once

#include <string>

#include "win/types.h"
#include "win/window.h"

namespace dui {

using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

class CControlUI;

// The notification types the toolkit and its controls send. Windows compare sType
// with these texts.
inline constexpr const char* kNotifyClick = "click";
inline constexpr const char* kNotifySelectChanged = "selectchanged";  // option/checkbox state
inline constexpr const char* kNotifyItemClick = "itemclick";          // list/tree row pressed
inline constexpr const char* kNotifyItemSelect = "itemselect";        // list/combo selection; wParam = new index, lParam = old
inline constexpr const char* kNotifyItemActivate = "itemactivate";    // list row double-clicked or Return
inline constexpr const char* kNotifyTextChanged = "textchanged";      // edit text edited by the user
inline constexpr const char* kNotifyReturn = "return";                // Return pressed in an edit
inline constexpr const char* kNotifyTreeItemDbClick = "treeitemdbclick";
inline constexpr const char* kNotifyValueChanged = "valuechanged";    // slider value set by the user
inline constexpr const char* kNotifySetFocus = "setfocus";
inline constexpr const char* kNotifyKillFocus = "killfocus";
inline constexpr const char* kNotifyWindowInit = "windowinit";        // sent once, after the first layout; sender = root
inline constexpr const char* kNotifyMenu = "menu";                    // right button released over a control; lParam = MAKELPARAM(x, y)
inline constexpr const char* kNotifyTimer = "timer";                  // reserved

// One notification. pSender is valid for the duration of the call only.
struct TNotifyUI {
  std::string sType;
  CControlUI* pSender = nullptr;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  unsigned long dwTimestamp = 0;  // milliseconds of the monotonic clock
  win::POINT ptMouse{};           // client coordinates of the last mouse event
};

// Receives notifications synchronously on the UI thread. A receiver may remove or
// delete controls (including the sender) from inside Notify: removed controls are
// destroyed only after the current message is handled.
class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees each window message before the paint manager routes it to controls; setting
// handled stops the routing and returns the result. UI thread.
class IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

}  // namespace dui
