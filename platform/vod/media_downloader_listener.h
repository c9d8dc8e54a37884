// What a media downloader reports. Every call arrives on the downloader's own
// thread; an implementation must not wait for the thread that stops the downloader.
#pragma once

#include "vod/types.h"

namespace vod {

class MediaDownloader;

class MediaDownloaderListener {
 public:
  virtual ~MediaDownloaderListener() = default;
  virtual void OnPrepared(MediaDownloader* downloader, const MediaInfo& info) { (void)downloader, (void)info; }
  virtual void OnError(MediaDownloader* downloader, const ErrorInfo& error) { (void)downloader, (void)error; }
  // Bytes arrived, as a percentage 0-100 of the track; 100 only with completion.
  virtual void OnDownloadingProgress(MediaDownloader* downloader, int percent) {
    (void)downloader, (void)percent;
  }
  // Writing the local playlist after the last segment.
  virtual void OnProcessingProgress(MediaDownloader* downloader, int percent) {
    (void)downloader, (void)percent;
  }
  virtual void OnCompletion(MediaDownloader* downloader) { (void)downloader; }
};

}  // namespace vod
