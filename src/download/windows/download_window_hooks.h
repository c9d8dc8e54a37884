// What the download windows need from the rest of the program, registered at start-up
// by the windows that provide it. Each hook is optional: without it the matching
// action is logged and skipped. Used on the UI thread only.
#pragma once

#include <functional>
#include <string>

#include "win/types.h"

// The main window: receives WM_DOWNLOAD_PERCENT (1042) and WM_DOWNLOAD_STATUS_TEXT
// (1060), and the "文件不存在" tip is shown over it. The main window sets its handle
// when it is created and null when it goes.
void SetDownloadMainWindow(win::HWND mainWindow);
win::HWND GetDownloadMainWindow();

// Recounts the main window's unfinished-item label of a kind (DT_VIDEO:
// UpdateCountDownVideo, DT_DOCUMENT: UpdateCountDownDoc).
using UnfinishedCountUpdater = std::function<void(int kind)>;
void SetUnfinishedCountUpdater(UnfinishedCountUpdater updater);
void UpdateUnfinishedCount(int kind);

// The one-second tip over a window (ShowTip of the small dialogs).
using DownloadTipShower = std::function<void(win::HWND owner, const std::string& text)>;
void SetDownloadTipShower(DownloadTipShower shower);
void ShowDownloadTip(const std::string& text);

// Opens the offline player window for a downloaded lesson.
struct OfflinePlayRequest {
  std::string m3u8Path;  // "<folder>/<video id>_0.m3u8"
  std::string classId;
  std::string videoId;
  std::string displayName;
  std::string lessonId;
  std::string resumeText;
};
using OfflinePlayerOpener = std::function<void(const OfflinePlayRequest& request)>;
void SetOfflinePlayerOpener(OfflinePlayerOpener opener);
// False when no opener is registered.
bool OpenOfflinePlayer(const OfflinePlayRequest& request);
