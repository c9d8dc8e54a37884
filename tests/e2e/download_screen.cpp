// Points of the download controls and input on the folder picker.
#include "e2e/download_screen.h"

#include <chrono>

namespace e2e {

namespace {

// Columns end at the list's right edge: inside the window's border (1), and inside the
// list's vertical scroll bar (about 7 more) when its rows overflow. The points below
// allow for 4 and stay inside their controls either way.
constexpr int kRightEdge = 4;
constexpr int kFirstRowCentre = main_window::kListTop + main_window::kHeaderHeight + main_window::kRowHeight / 2;

}  // namespace

namespace main_window {

Point DownloadManager(int windowWidth) { return {windowWidth - 69, 104}; }

Point LessonDownload(int windowWidth, int row) {
  return {windowWidth - kRightEdge - 120 - 69, kFirstRowCentre + row * kRowHeight};
}

Point HandoutDownload(int windowWidth, int row) {
  return {windowWidth - kRightEdge - 120 - 72, kFirstRowCentre + row * kRowHeight};
}

Point HandoutView(int windowWidth, int row) {
  // The 14 × 17 button lies 53 into its column and 21 below the row's top.
  return {windowWidth - kRightEdge - 120 + 53 + 7, kFirstRowCentre - 30 + 21 + 8 + row * kRowHeight};
}

}  // namespace main_window

namespace download_panel {

Point ItemStatus(int item) {
  // Tree inset 6/4, item inset 8/14, the delete button (17) right of the status button (17).
  return {kWidth - 4 - 14 - 17 - 10 - 9, 66 + 1 + 44 + item * 55 + 27};
}

}  // namespace download_panel

bool TypeFolderIntoPicker(const WindowQuery& query, const std::string& folder) {
  const WindowRef picker = WaitForWindow(query, std::chrono::seconds(20));
  if (!picker) return false;
  const Geometry g = WindowGeometry(picker);
  // A click on the picker's own area gives it the keyboard (there is no window manager
  // to do so): the strip above its location entry is empty space.
  Click(picker, g.width / 2, 4);
  PressKey("ctrl+l");
  PressKey("ctrl+a");
  TypeText(folder);
  PressKey("Return");
  if (WaitForNoWindow(query, std::chrono::seconds(2))) return true;
  // When Return only went into the folder (the entry completes a folder's name with its
  // "/"), "_Select" (alt+s) chooses the folder shown.
  PressKey("alt+s");
  return WaitForNoWindow(query, std::chrono::seconds(10));
}

}  // namespace e2e
