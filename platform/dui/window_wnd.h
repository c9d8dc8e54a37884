// CWindowWnd: a native toolkit window seen through Win32-shaped messages. It creates
// the window, routes its messages to the virtual HandleMessage and runs modal loops.
// WindowImplBase (window_impl_base.h) adds the skin on top; pop-ups such as menus and
// tool tips may derive from CWindowWnd directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "win/life_guard.h"
#include "win/message.h"
#include "win/window.h"

namespace dui {

using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

// Results of ShowModal.
constexpr UINT IDOK = 1;
constexpr UINT IDCANCEL = 2;

// Used on the UI thread only. The object must outlive its window unless it deletes
// itself in OnFinalMessage (the last call it receives for that window).
class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // Creates the window (WM_CREATE reaches HandleMessage before this returns). A size of
  // 0 lets a skin window take its skin's size. `menu` exists for call compatibility and
  // must be null.
  HWND Create(HWND parent, std::string_view title, uint32_t style, uint32_t exStyle, int x = 0, int y = 0,
              int cx = 0, int cy = 0, void* menu = nullptr);
  // Centres over the owner window, else over the screen's work area.
  void CenterWindow();
  void ShowWindow(bool show = true, bool takeFocus = true);
  // Shows the window modal to its owner (the owner is disabled meanwhile) and returns
  // the code given to Close. Returns IDCANCEL when the owner is destroyed first (the
  // dialog is then destroyed too) or when the application quits.
  UINT ShowModal();
  // Asks the window to close: posts WM_CLOSE with the code in wParam.
  void Close(UINT code = IDOK);
  void ResizeClient(int cx = -1, int cy = -1);

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0, win::PayloadPtr payload = nullptr);

  // The message being handled, with its payload (null outside HandleMessage). Handlers of
  // messages that carry an owned object take it from here: win::PayloadAs<T>(msg->payload).
  win::Message* GetCurrentMessage() const { return m_pCurrentMsg; }

 protected:
  // The window class name, used by FindWindow ("mainDlgClass").
  virtual std::string GetWindowClassName() const = 0;
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // The last call for a window, after WM_NCDESTROY; dialogs often `delete this` here.
  virtual void OnFinalMessage(HWND hWnd);

  HWND m_hWnd = nullptr;

 private:
  class Router;
  struct ModalState {
    bool active = false;
    UINT code = IDCANCEL;
  };
  LRESULT Dispatch(win::Message& msg);

  std::unique_ptr<Router> m_router;
  // Expires when the object dies, so Dispatch can tell after a handler deleted it.
  win::LifeGuard m_life;
  bool m_bDying = false;
  std::shared_ptr<ModalState> m_modal;
  win::Message* m_pCurrentMsg = nullptr;
};

}  // namespace dui
