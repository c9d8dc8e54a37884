// The lesson video download window: the shared download window driven by video
// download items (AlivcDownloadItemWidget), which it owns.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "download/alivc_download_item_widget.h"
#include "windows/download_dlg_base.h"

// Used on the UI thread only. The main window creates it hidden, with itself as parent,
// caption "岚禾网校", WS_OVERLAPPEDWINDOW and no size, and shows and places it.
class DownloadVideoDlg : public DownloadDlgBase {
 public:
  static const DownloadDlgTraits kTraits;

  DownloadVideoDlg();
  ~DownloadVideoDlg() override;

  // Creates the download item of a registered record (it fetches the play auth and
  // prepares; the prepared notice starts it) and registers the record again so that it
  // carries its downloader. The main window calls it after AddItem for a new lesson.
  void StartNewDownload(const DownloadRecord& record);

 protected:
  void RestoreGroup(const DownloadClassGroup& group) override;
  bool IsRestoredDone(const DownloadRecord& record) const override;
  int RestoredPercent(const DownloadRecord& record) const override;
  int64_t TotalBytes(const DownloadRecord& record) const override { return record.totalSize; }
  void StartTransfer(DownloadRecord& record) override;
  void StopTransfer(const DownloadRecord& record) override;
  void ForgetRecord(const DownloadRecord& record, const std::string& statusText) override;
  void OpenFinished(const std::string& classId, const std::string& itemId) override;
  void OnCompleted(DownloadRecord& record) override;
  void OnFailed(const DownloadRecord& record) override;
  void OnPrepared(const DownloadRecord& record) override;
  void OnFinalMessage(win::HWND hWnd) override;

 private:
  // The item of a registered downloader pointer, or null when this window does not own it.
  AlivcDownloadItemWidget* OwnedWidget(AlivcDownloadItemWidget* widget) const;

  std::map<AlivcDownloadItemWidget*, std::unique_ptr<AlivcDownloadItemWidget>> m_widgets;
};
