/*
 * Creates, places, shows and closes the windows kept beside the main window. The shadow and the
 * download windows are held as plain handles and closed with WM_CLOSE, while the tree panel is an
 * owned LeftTreeDlg destroyed directly. Place sizes the shadow and the tree against the main
 * window's rectangle.
 */
#include "windows/main_companions.h"

#include "shell/log.h"
#include "win/window.h"
#include "windows/main_dlg_hooks.h"

// CloseAll also runs from the main window's OnDestroy; the handles cleared there make this second
// call do nothing.
MainCompanions::~MainCompanions() { CloseAll(); }

void MainCompanions::CreateShadowAndTree(win::HWND mainWindow) {
  shadow_ = CreateCompanion(TitleShadowFactory(), mainWindow);
  if (shadow_) win::ShowWindow(shadow_, win::SW_SHOW);
  tree_ = std::make_unique<LeftTreeDlg>();
  if (!tree_->Create(mainWindow, "", win::WS_POPUP, 0, 0, 0, 0, 0)) {
    LogError("MainDlg: the course tree window cannot be created");
    tree_.release();  // a window that failed while being created has run its final message
    return;
  }
  tree_->ShowWindow(true, false);
}

void MainCompanions::CreateDownloadWindows(win::HWND mainWindow) {
  downloadDoc_ = CreateCompanion(DownloadDocDlgFactory(), mainWindow);
  downloadVideo_ = CreateCompanion(DownloadVideoDlgFactory(), mainWindow);
}

void MainCompanions::Place(win::HWND mainWindow) {
  win::RECT rc{};
  if (win::GetWindowRect(mainWindow, &rc)) Place(rc);
}

// Example: a 1000×700 main rectangle at 100,50 puts the shadow at 100,50 with size 1000×72, and
// the tree at 101,126 with its own width (kMinWidth at least) and a height of 623.
void MainCompanions::Place(const win::RECT& rc) {
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (shadow_) win::MoveWindow(shadow_, rc.left, rc.top, width, kShadowHeight, true);
  if (win::HWND tree = TreeWindow()) {
    win::RECT own{};
    win::GetWindowRect(tree, &own);
    int treeWidth = own.right - own.left;
    if (treeWidth < LeftTreeDlg::kMinWidth) treeWidth = LeftTreeDlg::kMinWidth;
    win::MoveWindow(tree, rc.left + kTreeLeft, rc.top + kTreeTop, treeWidth, std::max(0, height - kTreeBottomGap), true);
  }
}

void MainCompanions::ShowTree(bool show) {
  if (win::HWND tree = TreeWindow()) win::ShowWindow(tree, show ? win::SW_SHOW : win::SW_HIDE);
}

void MainCompanions::ShowShadow(bool show) {
  if (shadow_) win::ShowWindow(shadow_, show ? win::SW_SHOW : win::SW_HIDE);
}

void MainCompanions::CloseAll() {
  // Each handle is cleared even when its window is already gone, so a repeated call sends nothing.
  for (win::HWND* window : {&downloadVideo_, &downloadDoc_, &shadow_}) {
    if (*window && win::IsWindow(*window)) win::SendMessage(*window, win::WM_CLOSE);
    *window = nullptr;
  }
  if (tree_) {
    if (win::IsWindow(tree_->GetHWND())) win::DestroyWindow(tree_->GetHWND());
    tree_.reset();
  }
}
