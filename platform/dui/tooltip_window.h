// The small pop-up that shows a control's tool tip near the mouse pointer.
#pragma once

#include <string>

#include "dui/paint_manager.h"
#include "win/message.h"

namespace dui {

// Used on the UI thread only. Owned by a paint manager; the pop-up is created on the
// first Show and destroyed with the object.
class ToolTipWindow : public win::MessageHandler {
 public:
  explicit ToolTipWindow(const CPaintManagerUI& owner);
  ~ToolTipWindow() override;

  // Shows text with its top-left corner at a screen point.
  void Show(win::HWND ownerWindow, const std::string& text, POINT screenPt);
  void Hide();
  bool IsShown() const { return m_shown; }
  const std::string& GetText() const { return m_text; }

  win::LRESULT HandleMessage(win::Message& msg) override;

 private:
  const CPaintManagerUI& m_owner;
  win::HWND m_hwnd = nullptr;
  std::string m_text;
  bool m_shown = false;
};

}  // namespace dui
