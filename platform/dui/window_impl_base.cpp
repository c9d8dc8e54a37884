// The skin window base: builds the skin, dispatches messages and handles the caption.
#include "dui/window_impl_base.h"

#include "dui/container.h"
#include "win/diag.h"

namespace dui {

WindowImplBase::WindowImplBase() = default;

// Unregisters from the window's own paint manager so no notification reaches an object being
// destroyed; OnFinalMessage already does the same when the window goes first.
WindowImplBase::~WindowImplBase() { m_pm.RemoveNotifier(this); }

void WindowImplBase::Notify(TNotifyUI& msg) {
  // The toolkit's naming convention for title-bar buttons.
  if (msg.sType != kNotifyClick || !msg.pSender) return;
  const std::string& name = msg.pSender->GetName();
  // Closing passes IDOK, which ShowModal returns; the other buttons go through WM_SYSCOMMAND so
  // OnSysCommand can swap the max and restore buttons afterwards.
  if (name == "closebtn")
    Close(IDOK);
  else if (name == "minbtn")
    SendMessage(win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  else if (name == "maxbtn")
    SendMessage(win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  else if (name == "restorebtn")
    SendMessage(win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
}

// Null means the base supplies no control for any class name; derived windows override this to
// build the custom controls their skins use.
std::unique_ptr<CControlUI> WindowImplBase::CreateControl(const std::string&) { return nullptr; }

// Order matters: the On* handlers first, then HandleCustomMessage, then the paint manager's
// controls, and last the default procedure; each stage sees a message only if the earlier ones
// left handled false.
LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  bool handled = true;
  switch (uMsg) {
    case win::WM_CREATE: lRes = OnCreate(uMsg, wParam, lParam, handled); break;
    case win::WM_CLOSE: lRes = OnClose(uMsg, wParam, lParam, handled); break;
    case win::WM_DESTROY: lRes = OnDestroy(uMsg, wParam, lParam, handled); break;
    case win::WM_NCHITTEST: lRes = OnNcHitTest(uMsg, wParam, lParam, handled); break;
    case win::WM_SIZE: lRes = OnSize(uMsg, wParam, lParam, handled); break;
    case win::WM_GETMINMAXINFO: lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, handled); break;
    case win::WM_SYSCOMMAND: lRes = OnSysCommand(uMsg, wParam, lParam, handled); break;
    case win::WM_KEYDOWN: lRes = OnKeyDown(uMsg, wParam, lParam, handled); break;
    case win::WM_KILLFOCUS: lRes = OnKillFocus(uMsg, wParam, lParam, handled); break;
    case win::WM_SETFOCUS: lRes = OnSetFocus(uMsg, wParam, lParam, handled); break;
    case win::WM_MOUSEMOVE: lRes = OnMouseMove(uMsg, wParam, lParam, handled); break;
    case win::WM_MOUSELEAVE: lRes = OnMouseLeave(uMsg, wParam, lParam, handled); break;
    case win::WM_LBUTTONDOWN: lRes = OnLButtonDown(uMsg, wParam, lParam, handled); break;
    case win::WM_LBUTTONUP: lRes = OnLButtonUp(uMsg, wParam, lParam, handled); break;
    default: handled = false; break;
  }
  if (handled) return lRes;
  lRes = HandleCustomMessage(uMsg, wParam, lParam, handled);
  if (handled) return lRes;
  // MessageHandler fills lRes itself when it consumes the message.
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
  // The base consumes no program message, so all of them reach the paint manager.
  handled = false;
  return 0;
}

void WindowImplBase::OnFinalMessage(HWND) { m_pm.RemoveNotifier(this); }

// Escape returns true and is swallowed; Return returns false and goes on to the paint manager.
bool WindowImplBase::ResponseDefaultKeyEvent(WPARAM key) { return key == win::VK_ESCAPE; }

bool WindowImplBase::ClosePopupOn(UINT uMsg, WPARAM wParam) {
  switch (uMsg) {
    case win::WM_KILLFOCUS:
      // Posted, not sent, so the window closes only after the current message has finished;
      // returning false keeps the focus change on its normal path.
      PostMessage(win::WM_CLOSE);
      return false;
    case win::WM_ACTIVATE:
      // A zero wParam means the window is being deactivated; activation messages leave it open.
      if (wParam == 0) PostMessage(win::WM_CLOSE);
      return false;
    case win::WM_KEYDOWN:
      if (wParam != win::VK_ESCAPE) return false;
      PostMessage(win::WM_CLOSE);
      return true;
    default:
      return false;
  }
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  // The paint manager must be bound to the window before the builder gets &m_pm.
  m_pm.Init(m_hWnd);
  std::string folder = GetSkinFolder(), file = GetSkinFile();
  // With folder "skin" and file "main.xml" this gives "skin/main.xml"; an empty folder leaves just
  // "main.xml".
  std::string skin = folder.empty() ? file : folder + "/" + file;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root = builder.Create(skin, this, &m_pm);
  if (!root) {
    // The window still opens, empty, so the program keeps running; the skin fault
    // was reported by the builder.
    win::Diag(win::DiagLevel::Error, "dui: window " + GetWindowClassName() + " opens without controls: skin " + skin +
                                         " built nothing");
    root = std::make_unique<CContainerUI>();
  }
  // The paint manager takes ownership of the tree; the notifier is added afterwards, so Notify can
  // only fire once the controls exist.
  m_pm.AttachDialog(std::move(root));
  m_pm.AddNotifier(this);
  SIZE init = m_pm.GetInitSize();
  // The skin's size is applied only when it gives both dimensions; a zero or negative value in
  // either keeps the size passed to Create.
  if (init.cx > 0 && init.cy > 0) ResizeClient(init.cx, init.cy);
  // Runs last so derived windows can find their controls with FindControl.
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
  // Passed on so the close continues down the pipeline, where the default procedure handles it.
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool& handled) {
  handled = true;
  POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
  win::ScreenToClient(m_hWnd, &pt);
  RECT rc{};
  win::GetClientRect(m_hWnd, &rc);
  // A maximised window cannot be resized, so the border bands are skipped and only the caption
  // test remains.
  if (!win::IsZoomed(m_hWnd)) {
    RECT box = m_pm.GetSizeBox();
    // A side counts only when the sizebox gives it a positive width; with box.top 4 and rc.top 0,
    // y values 0 to 3 fall in the top band.
    bool top = box.top > 0 && pt.y < rc.top + box.top;
    bool bottom = box.bottom > 0 && pt.y >= rc.bottom - box.bottom;
    bool left = box.left > 0 && pt.x < rc.left + box.left;
    bool right = box.right > 0 && pt.x >= rc.right - box.right;
    // Corners are tested before edges, so a point inside two bands gets the diagonal resize code.
    if (top && left) return win::HTTOPLEFT;
    if (top && right) return win::HTTOPRIGHT;
    if (bottom && left) return win::HTBOTTOMLEFT;
    if (bottom && right) return win::HTBOTTOMRIGHT;
    if (top) return win::HTTOP;
    if (bottom) return win::HTBOTTOM;
    if (left) return win::HTLEFT;
    if (right) return win::HTRIGHT;
  }
  RECT caption = m_pm.GetCaptionRect();
  // The caption is inset from the client's left and right edges, while its top and bottom are
  // measured from the client's top; a caption of {0,0,0,30} in an 800-wide client covers x 0–799
  // and y 0–29.
  if (pt.x >= rc.left + caption.left && pt.x < rc.right - caption.right && pt.y >= caption.top &&
      pt.y < caption.bottom) {
    CControlUI* control = m_pm.FindControl(pt);
    // Clickable controls in the caption stay HTCLIENT so they still get clicks; empty space or
    // plain labels drag the window.
    if (!control || !control->IsClickable()) return win::HTCAPTION;
  }
  return win::HTCLIENT;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;  // the paint manager lays the controls out again
  return 0;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& handled) {
  handled = true;
  auto* info = reinterpret_cast<win::MINMAXINFO*>(lParam);
  if (!info) return 0;
  SIZE mn = m_pm.GetMinInfo(), mx = m_pm.GetMaxInfo();
  // Zero or negative values from the skin keep the limits the system filled in.
  if (mn.cx > 0) info->ptMinTrackSize.x = mn.cx;
  if (mn.cy > 0) info->ptMinTrackSize.y = mn.cy;
  if (mx.cx > 0) info->ptMaxTrackSize.x = mx.cx;
  if (mx.cy > 0) info->ptMaxTrackSize.y = mx.cy;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  // The default processing runs first, so the zoom state read below is already the new one.
  LRESULT r = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  // A command such as closing may have destroyed the window, and the paint manager's controls with
  // it.
  if (!m_hWnd || !win::IsWindow(m_hWnd)) return r;
  // Keep the skin's maximise/restore buttons in step with the window state.
  bool zoomed = win::IsZoomed(m_hWnd);
  if (CControlUI* maxBtn = m_pm.FindControl("maxbtn")) maxBtn->SetVisible(!zoomed);
  if (CControlUI* restoreBtn = m_pm.FindControl("restorebtn")) restoreBtn->SetVisible(zoomed);
  return r;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
  // Only Return and Escape are offered to ResponseDefaultKeyEvent; all other keys, and keys it
  // declines, go on to the controls.
  handled = (wParam == win::VK_RETURN || wParam == win::VK_ESCAPE) && ResponseDefaultKeyEvent(wParam);
  return 0;
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnMouseLeave(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;  // the paint manager still ends the hot state of its controls
  return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

}  // namespace dui
