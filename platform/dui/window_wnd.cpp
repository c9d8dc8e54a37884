// Native window wrapper: creation, message routing, placement and modal loops.
#include "dui/window_wnd.h"

#include <cassert>

#include "win/diag.h"
#include "win/ui_thread.h"

namespace dui {

class CWindowWnd::Router : public win::MessageHandler {
 public:
  explicit Router(CWindowWnd* owner) : m_owner(owner) {}
  // Each native message goes to the owner's Dispatch, which adds the lifetime and modal
  // bookkeeping.
  LRESULT HandleMessage(win::Message& msg) override { return m_owner->Dispatch(msg); }

 private:
  CWindowWnd* m_owner;
};

CWindowWnd::CWindowWnd() : m_router(std::make_unique<Router>(this)) {}

CWindowWnd::~CWindowWnd() {
  // The window outlives its object only by mistake; take it down without calling into
  // the parts of the object that are already gone.
  m_bDying = true;
  if (m_hWnd && win::IsWindow(m_hWnd)) win::DestroyWindow(m_hWnd);
}

HWND CWindowWnd::Create(HWND parent, std::string_view title, uint32_t style, uint32_t exStyle, int x, int y, int cx,
                        int cy, void* menu) {
  assert(!menu);
  (void)menu;
  // A second Create on a live window returns the existing handle and creates nothing.
  if (m_hWnd && win::IsWindow(m_hWnd)) return m_hWnd;
  win::CreateParams params;
  params.parent = parent;
  params.className = GetWindowClassName();
  params.title = std::string(title);
  params.style = style;
  params.exStyle = exStyle;
  params.x = x;
  params.y = y;
  params.width = cx;
  params.height = cy;
  HWND hwnd = win::CreateNativeWindow(m_router.get(), params);
  if (!hwnd) {
    win::Diag(win::DiagLevel::Error, "dui: cannot create window of class " + params.className);
    m_hWnd = nullptr;
    return nullptr;
  }
  m_hWnd = hwnd;
  return hwnd;
}

void CWindowWnd::CenterWindow() {
  if (m_hWnd) win::CenterWindow(m_hWnd, nullptr);
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!m_hWnd) return;
  win::ShowWindow(m_hWnd, show ? (takeFocus ? win::SW_SHOWNORMAL : win::SW_SHOWNOACTIVATE) : win::SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
  if (!m_hWnd || !win::IsWindow(m_hWnd)) return IDCANCEL;
  const HWND hwnd = m_hWnd;
  const HWND owner = win::GetParent(hwnd);
  // Held by a local shared_ptr so the result is still readable after a dialog deletes itself
  // inside the loop.
  auto state = std::make_shared<ModalState>();
  state->active = true;
  m_modal = state;
  if (owner) win::EnableWindow(owner, false);
  ShowWindow(true, true);
  bool ownerGone = false;
  // The nested loop runs until this returns true: the dialog was destroyed, or its owner was.
  win::RunNestedLoop([&] {
    if (!win::IsWindow(hwnd)) return true;
    if (owner && !win::IsWindow(owner)) {
      ownerGone = true;
      return true;
    }
    return false;
  });
  // The object may be gone now (dialogs delete themselves): use locals only.
  if (ownerGone) {
    state->code = IDCANCEL;
    if (win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
  } else if (win::IsWindow(hwnd)) {
    // The application quits while the dialog is open.
    state->code = IDCANCEL;
    // The window still exists, so the object does too, and the stale modal state is dropped.
    m_modal.reset();
  }
  if (owner && win::IsWindow(owner)) {
    win::EnableWindow(owner, true);
    win::SetForegroundWindow(owner);
  }
  // Dispatch stored the wParam of WM_CLOSE here; Close(IDOK) therefore yields 1.
  return state->code;
}

void CWindowWnd::Close(UINT code) {
  if (m_hWnd) win::PostMessage(m_hWnd, win::WM_CLOSE, code, 0);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  if (!m_hWnd) return;
  win::RECT rc{};
  if (!win::GetWindowRect(m_hWnd, &rc)) return;
  // A negative dimension keeps the current outer size in that direction.
  if (cx < 0) cx = rc.right - rc.left;
  if (cy < 0) cy = rc.bottom - rc.top;
  win::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, win::SWP_NOZORDER | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? win::SendMessage(m_hWnd, uMsg, wParam, lParam) : 0;
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, win::PayloadPtr payload) {
  return m_hWnd && win::PostMessage(m_hWnd, uMsg, wParam, lParam, std::move(payload));
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return win::DefWindowProc(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CWindowWnd::Dispatch(win::Message& msg) {
  QALM_CHECK_UI_THREAD();
  // Messages arrive before CreateNativeWindow returns, so the handle is taken from the first one.
  if (!m_hWnd) m_hWnd = msg.hwnd;  // WM_CREATE and the messages before it
  if (m_bDying) {
    if (msg.message == win::WM_NCDESTROY) m_hWnd = nullptr;
    return win::DefWindowProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  }
  // The close code is saved as soon as WM_CLOSE arrives, before any handler may destroy the
  // window.
  if (msg.message == win::WM_CLOSE && m_modal && m_modal->active) m_modal->code = static_cast<UINT>(msg.wParam);
  const win::LifeToken life = m_life.Token();
  // Saved and restored because a handler may send a message to the same window, re-entering
  // Dispatch.
  win::Message* previous = m_pCurrentMsg;
  m_pCurrentMsg = &msg;
  LRESULT result = HandleMessage(msg.message, msg.wParam, msg.lParam);
  // The token expired, so no member may be touched, not even to restore m_pCurrentMsg.
  if (!life) return result;  // a handler deleted this object
  m_pCurrentMsg = previous;
  if (msg.message == win::WM_NCDESTROY) {
    HWND hwnd = msg.hwnd;
    // Cleared first, because OnFinalMessage may delete this and nothing may touch the object
    // afterwards.
    m_hWnd = nullptr;
    OnFinalMessage(hwnd);  // may delete this
  }
  return result;
}

}  // namespace dui
