/*
 * Runs the course-tree panel. It finds the tree control in its skin and clamps the dragged width
 * to kMinWidth–kMaxWidth, leaving the heights to the skin. It posts every new width to its parent
 * window. Tree selections go to the CourseTreeHost registered with SetCourseTreeHost, and nothing
 * happens when none is registered. A folder click, or a double click that leaves nothing selected,
 * puts the selection back on the host's current class node.
 */
#include "windows/left_tree_dlg.h"

#include "shell/log.h"
#include "win/window.h"
#include "windows/topmost_drop.h"
#include "windows/window_ids.h"

namespace {
// Not owned and read again on each notification, so a host has to unregister before it is
// destroyed.
CourseTreeHost* gCourseTreeHost = nullptr;
}

void SetCourseTreeHost(CourseTreeHost* host) { gCourseTreeHost = host; }
CourseTreeHost* GetCourseTreeHost() { return gCourseTreeHost; }

void LeftTreeDlg::InitWindow() {
  // A missing control leaves m_treeView null: item-select messages then never match and
  // GetTreeView returns null.
  m_treeView = m_pm.FindControlAs<dui::CTreeViewUI>("treeview");
  if (!m_treeView) {
    LogError("LeftTreeDlg::InitWindow treeview not found in left_tree_dlg.xml");
    return;
  }
  m_treeView->SetItemShowRowLine(true);
  m_treeView->SetItemLineColor(kRowLineColor);
}

win::LRESULT LeftTreeDlg::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  // The shared topmost-drop helper sees every message first; when it consumes one, nothing else
  // runs.
  if (OnDropTopmostTimer(m_hWnd, uMsg, wParam)) return 0;
  if (uMsg == win::WM_GETMINMAXINFO) {
    bool handled = true;
    OnGetMinMaxInfo(uMsg, wParam, lParam, handled);  // the skin's heights
    // The base has already filled MINMAXINFO with the skin's heights; only the horizontal limits
    // are overwritten here.
    if (auto* info = reinterpret_cast<win::MINMAXINFO*>(lParam)) {
      info->ptMinTrackSize.x = kMinWidth;
      info->ptMaxTrackSize.x = kMaxWidth;
    }
    return 0;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

win::LRESULT LeftTreeDlg::HandleCustomMessage(win::UINT uMsg, win::WPARAM, win::LPARAM, bool& handled) {
  // handled reports whether the topmost-drop helper recognised uMsg; every other custom message is
  // left unhandled.
  handled = OnDropTopmostRequest(m_hWnd, uMsg);
  return 0;
}

win::LRESULT LeftTreeDlg::OnSize(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  win::RECT rc{};
  // Posts the outer width in LPARAM, e.g. a rectangle from 100 to 400 posts 300.
  if (win::GetWindowRect(m_hWnd, &rc)) {
    if (win::HWND parent = win::GetParent(m_hWnd))
      win::PostMessage(parent, WM_MAINDLG_TREE_WIDTH, 0, static_cast<win::LPARAM>(rc.right - rc.left));
  }
  return WindowImplBase::OnSize(uMsg, wParam, lParam, handled);
}

void LeftTreeDlg::ReselectCurrentClass() {
  CourseTreeHost* host = GetCourseTreeHost();
  // Does nothing without a host, or when the host has no current class node.
  if (!host) return;
  if (dui::CTreeNodeUI* node = host->GetCurrentClassNode()) node->Select(true);
}

void LeftTreeDlg::Notify(dui::TNotifyUI& msg) {
  // A notification without a sender goes straight to the base, because the name lookup below needs
  // one.
  if (!msg.pSender) return WindowImplBase::Notify(msg);
  const std::string& name = msg.pSender->GetName();
  if (msg.sType == dui::kNotifyClick && name == "treeFolder") {
    ReselectCurrentClass();
    return;
  }
  if (msg.sType == dui::kNotifyItemSelect && msg.pSender == m_treeView) {
    CourseTreeHost* host = GetCourseTreeHost();
    int cur = m_treeView->GetCurSel();
    // A GetCurSel of -1, or an item that is not a tree node, gives null, and then the host is not
    // called.
    auto* node = cur >= 0 ? dynamic_cast<dui::CTreeNodeUI*>(m_treeView->GetItemAt(cur)) : nullptr;
    if (host && node) host->OnClassSelected(node);
    return;
  }
  if (msg.sType == dui::kNotifyItemClick) {
    auto* node = dynamic_cast<dui::CTreeNodeUI*>(msg.pSender);
    // Clicking a row that has children toggles its folder check box, as if the box itself had been
    // clicked.
    if (node && node->IsHasChild() && node->GetFolderButton()) {
      dui::CCheckBoxUI* folder = node->GetFolderButton();
      folder->SetCheck(!folder->GetCheck());
    }
    return;
  }
  if (msg.sType == dui::kNotifyTreeItemDbClick) {
    // A double click that left nothing selected restores the current class selection.
    if (m_treeView && m_treeView->GetCurSel() < 0) ReselectCurrentClass();
    return;
  }
  WindowImplBase::Notify(msg);
}
