/*
 * Drives the avatar's MyInfoDlg popup from the button's mouse events. The constructor creates the
 * popup once, hidden. DoEvent moves and shows it on enter and hides it on leave. m_bHover, which
 * the popup reads through the lambda, keeps the popup open while the pointer stays on the button.
 */
#include "windows/move_my_info_button.h"

#include "shell/startup.h"
#include "win/window.h"

MoveMyInfoButton::MoveMyInfoButton(win::HWND mainWindow, MyInfoHost* host)
    : m_main(mainWindow), m_popup(std::make_unique<MyInfoDlg>(host, [this] { return m_bHover; })) {
  m_popup->Create(mainWindow, QALM_DLG_NAME, win::WS_POPUP, 0, 0, 0, 0, 0);
}

MoveMyInfoButton::~MoveMyInfoButton() = default;

void MoveMyInfoButton::DoEvent(dui::TEventUI& event) {
  if (event.Type == dui::UIEVENT_MOUSEENTER && m_popup->GetHWND()) {
    win::RECT main{};
    win::GetWindowRect(m_main, &main);
    // The position is the button's rectangle shifted by the main window's screen origin, so the
    // popup follows the window wherever it is moved.
    win::MoveWindow(m_popup->GetHWND(), m_rcItem.left + main.left - 211, m_rcItem.top + main.top + 22, kPopupWidth,
                    kPopupHeight);
    m_popup->ShowWindow(true, false);
    m_bHover = true;
  } else if (event.Type == dui::UIEVENT_MOUSELEAVE && m_popup->GetHWND()) {
    win::POINT cursor{};
    win::RECT popup{};
    win::GetCursorPos(&cursor);
    win::GetWindowRect(m_popup->GetHWND(), &popup);
    const bool inside = cursor.x >= popup.left && cursor.x < popup.right && cursor.y >= popup.top &&
                        cursor.y < popup.bottom;
    if (!inside) m_popup->ShowWindow(false);
    m_bHover = false;
  }
  CHeadUI::DoEvent(event);
}
