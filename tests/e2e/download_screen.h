// Downloading as a user sees it: where the course page's download controls are (from
// skin/main_dlg.xml and the rows the lesson and handout lists build), the folder dialog
// (skin/download_path_set_dlg.xml), the GTK folder picker behind its "更改目录", and the
// two download panels (skin/download_video_dlg.xml, skin/download_doc_dlg.xml).
#pragma once

#include <string>

#include "e2e/desktop.h"
#include "e2e/main_screen.h"

namespace e2e {

// The main window's download controls, beside its other points.
namespace main_window {
// The title bar (76 high, 1 of border) with its maximise button; the course page's tab
// row below it (56 high, inset 16) starts right of the course tree (248 wide).
inline constexpr Point kMaximize{741, 39};
inline constexpr Point kLessonTab{313, 102};
inline constexpr Point kHandoutTab{409, 102};

// The rest follows the right edge, so the points hold for the window at any width.
// "下载管理" of the tab shown (88 wide, 16 in from the edge, the unfinished count beside it).
Point DownloadManager(int windowWidth);
// Rows are 60 high below the 48 of the list header; the row's columns right of the
// title keep their widths: lessons "离线视频" (138) then "播放" (120), handouts "离线文档"
// (144) then "查看" (120, its button 53 in).
Point LessonDownload(int windowWidth, int row);
Point HandoutDownload(int windowWidth, int row);
Point HandoutView(int windowWidth, int row);
}  // namespace main_window

// The modal folder dialog every download start asks (623 × 320, title "下载设置").
namespace folder_dialog {
inline constexpr const char* kClass = "DownloadPathSetDlgClass";
inline constexpr const char* kTitle = "下载设置";
inline constexpr Point kChangeFolder{535, 137};
inline constexpr Point kCancel{411, 268};
inline constexpr Point kOk{531, 268};
}  // namespace folder_dialog

// The system folder picker "更改目录" opens.
namespace folder_picker {
inline constexpr const char* kTitle = "选择下载目录";
}  // namespace folder_picker

// The lesson and the handout download panels (both 360 × 638, one window class): a
// title row of 66 with "全部开始/全部暂停" and delete, then the tree: a class row of 44
// and its items, 55 each, with the status button (start, pause, play or view) on the
// right of each item.
namespace download_panel {
inline constexpr const char* kClass = "myDownloadDlgClass";
inline constexpr int kWidth = 360;
inline constexpr int kHeight = 638;
inline constexpr Point kPauseOrStartAll{294, 33};
// The status button of the item-th item of the first class.
Point ItemStatus(int item);
}  // namespace download_panel

// Opens the picker's location entry, types the folder (an existing one), goes into it
// and selects it; true once the picker is gone.
bool TypeFolderIntoPicker(const WindowQuery& picker, const std::string& folder);

}  // namespace e2e
