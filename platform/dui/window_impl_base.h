// WindowImplBase: a skin window. It builds its controls from the skin file on
// WM_CREATE, routes messages (own handlers, then HandleCustomMessage, then the paint
// manager's controls, then the default procedure) and lets the caption area drag the
// window. Windows of the program derive from it and override what they need.
#pragma once

#include <memory>
#include <string>

#include "dui/dialog_builder.h"
#include "dui/notify.h"
#include "dui/paint_manager.h"
#include "dui/window_wnd.h"

namespace dui {

// Used on the UI thread only.
//
// A window of the program, in short:
//   class AboutDlg : public dui::WindowImplBase {
//     std::string GetWindowClassName() const override { return "aboutDlgClass"; }
//     win::WindowType GetWindowType() const override { return win::WindowType::Dialog; }
//     std::string GetSkinFile() override { return "about_dlg.xml"; }
//     std::string GetSkinFolder() override { return ""; }
//     void InitWindow() override { m_btnClose = m_pm.FindControl("closebtn"); ... }
//     void Notify(dui::TNotifyUI& msg) override { ...; WindowImplBase::Notify(msg); }
//     void OnFinalMessage(HWND h) override { WindowImplBase::OnFinalMessage(h); delete this; }
//   };
//   auto* dlg = new AboutDlg; dlg->Create(parent, "关于", WS_POPUP, 0); dlg->CenterWindow();
//   dlg->ShowModal();
class WindowImplBase : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  CPaintManagerUI& GetPaintManager() { return m_pm; }

  // INotifyUI: derived windows pass the notifications they do not handle here; the
  // base ignores them.
  void Notify(TNotifyUI& msg) override;
  // IDialogBuilderCallback: the base creates nothing.
  std::unique_ptr<CControlUI> CreateControl(const std::string& className) override;

 protected:
  // Skin: the folder under the resource path (always empty here) and the file name.
  virtual std::string GetSkinFolder() { return ""; }
  virtual std::string GetSkinFile() = 0;
  // Called once the controls exist (after WM_CREATE built the skin).
  virtual void InitWindow() {}

  // The message pipeline; derived windows handle their own messages and pass the rest
  // to WindowImplBase::HandleMessage.
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  // Program messages (WM_USER and up, timers the window set): set handled when consumed.
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  void OnFinalMessage(HWND hWnd) override;

  // Return and Escape pressed in the window: true swallows the key. The base swallows
  // Escape and lets Return through.
  virtual bool ResponseDefaultKeyEvent(WPARAM key);

  // For pop-ups (menus, drop-down lists), called first from HandleMessage: losing the
  // keyboard or the activation, or Escape, closes the window after the current
  // message. True when the message is used up (Escape); the others still take their
  // normal way through the pipeline.
  bool ClosePopupOn(UINT uMsg, WPARAM wParam);

  // Raw message handlers; set handled = false to pass the message on.
  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  // Caption area → HTCAPTION (unless a clickable control is there), the skin's sizebox
  // borders → the resize codes, else HTCLIENT.
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  // The pointer left the window.
  virtual LRESULT OnMouseLeave(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);

  CPaintManagerUI m_pm;
};

}  // namespace dui
