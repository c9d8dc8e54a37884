// What the main window's download actions need from the pieces around them: the
// frame (tree selection), the lesson lists and the two download windows. The main
// window implements these and hands them to DownloadActions. Used on the UI thread only.
#pragma once

#include <string>
#include <vector>

#include "api/course_records.h"
#include "download/download_record.h"
#include "dui/list.h"
#include "win/types.h"

class AlivcDownloadItemWidget;

// Bulk download jobs report back to the main window with these; the payload is the
// BulkVideoJob / BulkDocJob result (download_actions.h).
inline constexpr win::UINT WM_MAINDLG_BULK_VIDEO_DONE = 1074;
inline constexpr win::UINT WM_MAINDLG_BULK_DOC_DONE = 1075;

// WM_DOWNLOAD_STATUS_TEXT (1060) carries a DownloadStatusText payload (the new caption
// of the item's download button and a copy of its record, download_record.h);
// WM_DOWNLOAD_PERCENT (1042) a DownloadRecord payload and the percent in wParam.

// The main window's frame.
class DownloadActionsHost {
 public:
  virtual ~DownloadActionsHost() = default;
  // The tree window's selected class node: its user data (class id) and the text of
  // its "lbTitle" label. False when no node is selected.
  virtual bool GetSelectedClass(std::string& classId, std::string& className) = 0;
  // Mouse input of the tree window's tree (the control and its children).
  virtual void SetTreeMouseEnabled(bool enabled) = 0;
};

// The lesson lists of the main window ("vlMainVideoList").
class LessonListsPort {
 public:
  virtual ~LessonListsPort() = default;
  // The class's lesson list, or null when it was never built.
  virtual dui::CListUI* FindLessonList(const std::string& classId) = 0;
  // The cached lessons of the class in row order, or null.
  virtual const std::vector<LessonInfo>* CachedLessons(const std::string& classId) = 0;
};

// The video and handout download windows (and the handout viewer).
class DownloadWindowsPort {
 public:
  virtual ~DownloadWindowsPort() = default;
  // The windows that receive the records' messages.
  virtual win::HWND VideoWindow() = 0;
  virtual win::HWND DocWindow() = 0;

  // Video window: a newly registered record becomes an item (it then reports
  // "等待下载" to the main window).
  virtual void AddVideoItem(const DownloadRecord& record) = 0;
  // Makes the downloader of a newly registered record (construction and setup, which
  // prepares it) and returns it; the video window owns it. Null when none was made.
  virtual AlivcDownloadItemWidget* CreateVideoDownloader(const DownloadRecord& record) = 0;
  // Start (or start again) and pause a registered item.
  virtual void StartVideoItem(const std::string& classId, const std::string& videoId) = 0;
  virtual void PauseVideoItem(const std::string& classId, const std::string& videoId) = 0;
  // The item's download failed ("下载失败"): its downloader is deleted.
  virtual void DeleteVideoDownloader(AlivcDownloadItemWidget* downloader) = 0;
  // Items of the window that are not finished.
  virtual int UnfinishedVideoCount() = 0;

  // Handout window, the same for handouts (their transfers run on the worker pool).
  virtual void AddDocItem(const DownloadRecord& record) = 0;
  virtual void ResumeDocItem(const std::string& classId, const std::string& handoutId) = 0;
  virtual void PauseDocItem(const std::string& classId, const std::string& handoutId) = 0;
  virtual int UnfinishedDocCount() = 0;

  // Shows a downloaded handout: the open viewer (found by class and title) loads it,
  // else a new viewer opens.
  virtual void ViewHandoutFile(const std::string& path) = 0;
};
