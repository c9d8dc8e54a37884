// The two download windows as the main window's download actions see them
// (DownloadWindowsPort), and the factories the main window creates them with.
// UI thread only.
#pragma once

#include <string>

#include "win/types.h"
#include "windows/download_action_ports.h"

class DownloadVideoDlg;
class DownloadDocDlg;

// Creates the video / handout download window hidden, owned by mainWindow; the
// window deletes itself when it is destroyed. Null when it could not be made.
win::HWND CreateDownloadVideoWindow(win::HWND mainWindow);
win::HWND CreateDownloadDocWindow(win::HWND mainWindow);
// The windows now open, or null.
DownloadVideoDlg* CurrentDownloadVideoDlg();
DownloadDocDlg* CurrentDownloadDocDlg();

class DownloadWindowsAdapter : public DownloadWindowsPort {
 public:
  win::HWND VideoWindow() override;
  win::HWND DocWindow() override;
  void AddVideoItem(const DownloadRecord& record) override;
  AlivcDownloadItemWidget* CreateVideoDownloader(const DownloadRecord& record) override;
  void StartVideoItem(const std::string& classId, const std::string& videoId) override;
  void PauseVideoItem(const std::string& classId, const std::string& videoId) override;
  void DeleteVideoDownloader(AlivcDownloadItemWidget* downloader) override;
  int UnfinishedVideoCount() override;
  void AddDocItem(const DownloadRecord& record) override;
  void ResumeDocItem(const std::string& classId, const std::string& handoutId) override;
  void PauseDocItem(const std::string& classId, const std::string& handoutId) override;
  int UnfinishedDocCount() override;
  void ViewHandoutFile(const std::string& path) override;
};
