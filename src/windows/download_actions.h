// The download actions of the main window's course page: handout tab, row download
// and view buttons, single and bulk download starts, selection mode, the row updates
// the download windows send and the two download counters. The main window creates
// it after its controls exist, forwards its notifications (Notify) and the messages
// 1042, 1060, 1074 and 1075 (HandleMessage), and calls OnClassSelected.
// Used on the UI thread only; the bulk jobs' workers only make requests and post.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/download_record.h"
#include "dui/label.h"
#include "dui/notify.h"
#include "dui/paint_manager.h"
#include "win/message.h"
#include "windows/download_action_ports.h"
#include "windows/download_selection.h"
#include "windows/download_settings.h"
#include "windows/handout_lists.h"

// What a bulk job hands back to the UI thread with 1074 / 1075.
struct BulkDownloadJob {
  std::string classId;
  std::string className;
  std::vector<DownloadRecord> records;  // collected items; folder and downloaded still open
};

class DownloadActions {
 public:
  DownloadActions(dui::CPaintManagerUI& pm, DownloadActionsHost& host, LessonListsPort& lessons,
                  DownloadWindowsPort& windows, DownloadSettings& settings, HandoutLists& handouts);
  ~DownloadActions();
  DownloadActions(const DownloadActions&) = delete;
  DownloadActions& operator=(const DownloadActions&) = delete;

  // The notifications this class handles; true when msg was consumed.
  bool Notify(dui::TNotifyUI& msg);
  // WM_DOWNLOAD_PERCENT, WM_DOWNLOAD_STATUS_TEXT and the two bulk messages with their
  // payloads (msg->payload); true when handled.
  bool HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::Message* msg);

  // The handout tab was selected.
  void ShowHandoutTab();
  // The lesson tab was selected: the handout side leaves selection mode.
  void OnLessonTabShown();
  // A class was selected in the tree: both tabs leave selection mode and the class's
  // handout list is loaded (shown when the handout tab is).
  void OnClassSelected();
  void LoadHandouts();
  void ViewHandout(dui::CControlUI* button);

  // Single starts. The video start asks the video service for the URL and size on a
  // worker, then registers on the UI thread.
  void StartVideoDownload(const std::string& classId, const std::string& className, const std::string& videoId,
                          const std::string& lessonName);
  void StartDocDownload(const HandoutInfo& handout, const std::string& className);

  void SetVideoSelectMode(bool on) { m_videoSel.SetSelectMode(on); }
  void SetDocSelectMode(bool on) { m_docSel.SetSelectMode(on); }
  void CancelVideoSelect() { m_videoSel.Cancel(); }
  void CancelDocSelect() { m_docSel.Cancel(); }

  void UpdateCountDownVideo();
  void UpdateCountDownDoc();
  // "btnDownloadVideoMgr" / "btnDownloadDocMgr": the download window beside its button.
  void ShowDownloadWindow(bool video);

  bool IsBulkRunning(bool video) const { return video ? m_videoBulkRunning : m_docBulkRunning; }

  // The row of a list whose user data is itemId, or null.
  static dui::CContainerUI* FindRow(dui::CListUI* list, const std::string& itemId);

 private:
  void OnVideoRowButton(dui::CControlUI* button);
  void OnDocRowButton(dui::CControlUI* button);
  void StartBulk(bool video);
  void FinishVideoJob(std::unique_ptr<BulkDownloadJob> job);
  void FinishDocJob(std::unique_ptr<BulkDownloadJob> job);
  void ContinueVideoDownload(const std::string& classId, const std::string& className, const std::string& videoId,
                             const std::string& lessonName, const std::string& url, int64_t size);
  // Registration shared by the single and bulk starts; true when the record was new.
  // saveDir: stored as the previous folder once the record is registered (single starts).
  bool RegisterVideo(DownloadRecord record, const std::string& status, const std::string* saveDir);
  bool RegisterDoc(const DownloadRecord& record, const std::string* saveDir);
  void ResetVideoButton(const std::string& classId, const std::string& videoId);
  void OnPercent(int percent, const DownloadRecord& record);
  void OnStatusText(const DownloadStatusText& status);
  dui::CListUI* CurrentList(bool video);

  dui::CPaintManagerUI& m_pm;
  DownloadActionsHost& m_host;
  LessonListsPort& m_lessons;
  DownloadWindowsPort& m_windows;
  DownloadSettings& m_settings;
  HandoutLists& m_handouts;
  DownloadSelection m_videoSel;
  DownloadSelection m_docSel;
  dui::COptionUI* m_optVideoList = nullptr;
  dui::COptionUI* m_optJiangYiList = nullptr;
  dui::CControlUI* m_optVideoListLine = nullptr;
  dui::CControlUI* m_optJiangYiListLine = nullptr;
  dui::CControlUI* m_vlMainVideoList = nullptr;
  dui::CControlUI* m_vlMainJyList = nullptr;
  dui::CControlUI* m_hLayDownVideo = nullptr;
  dui::CControlUI* m_hLayDownDoc = nullptr;
  dui::CLabelUI* m_lbVideoDownCount = nullptr;
  dui::CLabelUI* m_lbDocDownCount = nullptr;
  dui::CControlUI* m_btnDownloadVideoMgr = nullptr;
  dui::CControlUI* m_btnDownloadDocMgr = nullptr;
  bool m_videoBulkRunning = false;
  bool m_docBulkRunning = false;
  // Work posted back from workers runs only while this object lives.
  std::shared_ptr<DownloadActions*> m_alive;
};
