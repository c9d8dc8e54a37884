// Tool tip pop-up: a borderless top-most tool window painted with the toolkit helpers.
#include "dui/tooltip_window.h"

#include <cairo.h>

#include "dui/render.h"
#include "win/window.h"

namespace dui {
namespace {

constexpr Color kBackground = 0xFFFFFFE1;
constexpr Color kBorder = 0xFF767676;
constexpr Color kText = 0xFF202020;
// Horizontal and vertical inner padding, added on both sides in Show and inset again in WM_PAINT,
// so the paint area matches the measured text.
constexpr int kPadX = 6;
constexpr int kPadY = 3;
// Text wider than this wraps, which caps the pop-up at kMaxWidth plus twice kPadX.
constexpr int kMaxWidth = 400;

}  // namespace

ToolTipWindow::ToolTipWindow(const CPaintManagerUI& owner) : m_owner(owner) {}

ToolTipWindow::~ToolTipWindow() {
  if (m_hwnd) win::DestroyWindow(m_hwnd);
}

void ToolTipWindow::Show(win::HWND ownerWindow, const std::string& text, POINT screenPt) {
  const FontInfo& font = m_owner.GetDefaultFont();
  SIZE sz = MeasureText(font, text, kMaxWidth, DT_LEFT | DT_TOP | DT_WORDBREAK);
  // Example: text measured at 120 by 16 gives a 132 by 22 window.
  int w = sz.cx + 2 * kPadX, h = sz.cy + 2 * kPadY;
  if (!m_hwnd) {
    win::CreateParams params;
    params.parent = ownerWindow;
    params.className = "toolTipWndClass";
    params.style = win::WS_POPUP;
    params.exStyle = win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST;
    params.type = win::WindowType::Tooltip;
    params.x = screenPt.x;
    params.y = screenPt.y;
    params.width = w;
    params.height = h;
    m_hwnd = win::CreateNativeWindow(this, params);
    // When creation fails the text is not stored and the tip is not marked shown.
    if (!m_hwnd) return;
  }
  m_text = text;
  // A window that already exists is reused, moved to the new point and resized to the new text.
  win::MoveWindow(m_hwnd, screenPt.x, screenPt.y, w, h, true);
  // SW_SHOWNOACTIVATE keeps focus in the owner window.
  win::ShowWindow(m_hwnd, win::SW_SHOWNOACTIVATE);
  win::InvalidateRect(m_hwnd, nullptr);
  m_shown = true;
}

void ToolTipWindow::Hide() {
  if (m_hwnd && m_shown) win::ShowWindow(m_hwnd, win::SW_HIDE);
  m_shown = false;
}

win::LRESULT ToolTipWindow::HandleMessage(win::Message& msg) {
  switch (msg.message) {
    case win::WM_PAINT: {
      // The paint message carries the cairo context in lParam.
      auto* cr = reinterpret_cast<cairo_t*>(msg.lParam);
      RECT rc{};
      win::GetClientRect(m_hwnd, &rc);
      FillRect(cr, rc, kBackground);
      DrawRect(cr, rc, 1, kBorder);
      RECT text{rc.left + kPadX, rc.top + kPadY, rc.right - kPadX, rc.bottom - kPadY};
      DrawText(cr, text, m_text, kText, m_owner.GetDefaultFont(), DT_LEFT | DT_TOP | DT_WORDBREAK);
      return 0;
    }
    case win::WM_NCDESTROY:
      // Clearing the handle stops the destructor from destroying the window again and makes the
      // next Show create a new one.
      m_hwnd = nullptr;
      m_shown = false;
      return 0;
    case win::WM_NCHITTEST:
      // The whole pop-up counts as client area.
      return win::HTCLIENT;
    default:
      return win::DefWindowProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  }
}

}  // namespace dui
