// The handout download window: the shared download window driven by handout jobs on
// the worker pool (DownloadFile).
#pragma once

#include <set>
#include <string>
#include <utility>

#include "windows/download_dlg_base.h"

// Used on the UI thread only. Created and placed by the main window like the video
// download window.
class DownloadDocDlg : public DownloadDlgBase {
 public:
  static const DownloadDlgTraits kTraits;

  DownloadDocDlg();
  ~DownloadDocDlg() override;

  // Queues the download job of a registered record. The main window calls it after
  // AddItem for a new handout; the window also uses it to resume.
  void StartNewDownload(const DownloadRecord& record);

 protected:
  void RestoreGroup(const DownloadClassGroup& group) override;
  bool IsRestoredDone(const DownloadRecord& record) const override;
  int RestoredPercent(const DownloadRecord& record) const override;
  int64_t TotalBytes(const DownloadRecord& record) const override { return record.totalSize * 1024; }
  void StartTransfer(DownloadRecord& record) override;
  void StopTransfer(const DownloadRecord&) override {}
  void ForgetRecord(const DownloadRecord& record, const std::string& statusText) override;
  void OpenFinished(const std::string& classId, const std::string& itemId) override;
  void OnCompleted(DownloadRecord& record) override;
  void OnFailed(const DownloadRecord& record) override;
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  void OnFinalMessage(win::HWND hWnd) override;

 private:
  using Key = std::pair<std::string, std::string>;  // class id, handout id
  // Handouts whose job has not reported its end yet: a resume while the old job still
  // runs must not start a second writer on the same file.
  std::set<Key> m_running;
  // Resumed while the old job was still winding down: started again once it ends.
  std::set<Key> m_restartAfterJob;
};
