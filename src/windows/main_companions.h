// The windows the main window keeps beside itself: the title shadow over its top
// edge, the course-tree panel down its left side, and the two download windows
// (hidden until used). Created once at start-up, placed on every move and resize,
// and closed with the main window. Used on the UI thread only.
#pragma once

#include <memory>

#include "windows/left_tree_dlg.h"

class MainCompanions {
 public:
  static constexpr int kShadowHeight = 72;
  static constexpr int kTreeLeft = 1;
  static constexpr int kTreeTop = 76;
  static constexpr int kTreeBottomGap = 77;  // tree height = main height − 77

  ~MainCompanions();

  // Title shadow (shown), tree panel (shown), handout download window and video
  // download window (hidden), in this order.
  void CreateShadowAndTree(win::HWND mainWindow);
  void CreateDownloadWindows(win::HWND mainWindow);
  // Puts the shadow and the tree panel in place around the main window's rectangle
  // (WM_MOVING carries the new one before the window reports it).
  void Place(const win::RECT& mainRect);
  void Place(win::HWND mainWindow);

  LeftTreeDlg* Tree() const { return tree_.get(); }
  win::HWND TreeWindow() const { return tree_ ? tree_->GetHWND() : nullptr; }
  win::HWND Shadow() const { return shadow_; }
  win::HWND DownloadDocDlg() const { return downloadDoc_; }
  win::HWND DownloadVideoDlg() const { return downloadVideo_; }

  void ShowTree(bool show);
  void ShowShadow(bool show);
  // The real close: the download windows get WM_CLOSE; the shadow and the tree go.
  void CloseAll();

 private:
  std::unique_ptr<LeftTreeDlg> tree_;
  win::HWND shadow_ = nullptr;
  win::HWND downloadDoc_ = nullptr;
  win::HWND downloadVideo_ = nullptr;
};
