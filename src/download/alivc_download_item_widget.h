// The video download item: one lesson video fetched by a VOD media downloader into
// its own folder. It keeps its own copy of the download record and reports to the
// download window with messages that carry further copies of it. Set up, started,
// stopped and destroyed on the UI thread; the play auth is fetched on a thread of its
// own, and the listener operations run on the downloader's thread and only log, set
// flags and post.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "download/download_record.h"
#include "vod/media_downloader.h"
#include "win/life_guard.h"
#include "win/types.h"

class AlivcDownloadItemWidget : public vod::MediaDownloaderListener {
 public:
  // What the downloader is given: always a video id with its play auth. The four
  // texts of a temporary-credential source are kept for the shape of the record and
  // never filled.
  struct SourceDescription {
    int kind = 0;  // 1: video id with play auth
    std::string videoId;
    std::string playAuth;
    std::string accessKeyId;
    std::string accessKeySecret;
    std::string securityToken;
    std::string region;
  };

  AlivcDownloadItemWidget();
  ~AlivcDownloadItemWidget() override;
  AlivcDownloadItemWidget(const AlivcDownloadItemWidget&) = delete;
  AlivcDownloadItemWidget& operator=(const AlivcDownloadItemWidget&) = delete;

  // Keeps a copy of the record and fetches the play auth off the UI thread; the item
  // prepares when it arrives. A Start before that takes effect once prepared.
  void Setup(const DownloadRecord& record, const std::string& saveFolder, win::HWND window);
  void Prepare();
  void Start();
  // Stops, discards the downloaded files, drops the downloader and removes the folder
  // when it is empty; only for a started, unfailed item with a downloader.
  void StopAndDelete();

  // The download window pauses by stopping the downloader itself.
  vod::MediaDownloader* GetDownloader() const { return downloader_.get(); }
  bool IsStarted() const { return started_.load(); }
  bool IsCompleted() const { return completed_.load(); }
  bool IsFailed() const { return failed_.load(); }
  // A copy of the item's own record.
  DownloadRecord Record() const;
  const SourceDescription& Source() const { return source_; }
  const std::string& SaveFolder() const { return saveFolder_; }

  void OnPrepared(vod::MediaDownloader* downloader, const vod::MediaInfo& info) override;
  void OnError(vod::MediaDownloader* downloader, const vod::ErrorInfo& error) override;
  void OnDownloadingProgress(vod::MediaDownloader* downloader, int percent) override;
  void OnCompletion(vod::MediaDownloader* downloader) override;

 private:
  void OnPlayAuth(const std::string& playAuth);
  void StartDownloader();
  void PostRecord(win::HWND window, win::UINT message, win::WPARAM wParam);

  SourceDescription source_;
  mutable std::mutex recordMutex_;
  std::unique_ptr<DownloadRecord> record_;  // guarded by recordMutex_
  std::unique_ptr<vod::MediaDownloader> downloader_;
  std::string saveFolder_;
  win::HWND window_ = nullptr;
  std::atomic<bool> started_{false};
  std::atomic<bool> completed_{false};
  std::atomic<bool> failed_{false};
  // UI thread only.
  bool fetching_ = false;      // the play auth is on its way
  bool startPending_ = false;  // Start came while fetching
  bool dropped_ = false;       // deleted while fetching
  std::thread fetch_;
  win::LifeGuard life_;
};
