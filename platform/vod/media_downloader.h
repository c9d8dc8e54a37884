// Downloads the HLS rendition of a vid-auth source into a save folder: the
// segments and keys under safe local names, then the playlist rewritten to them
// and named <vid>_0.m3u8, written last so that its presence means complete.
// Operations may be called from any thread; the work and every listener call run
// on the downloader's own thread. Stop and destruction wait for that thread to
// become idle, so the listener must not wait for the thread that calls them.
#pragma once

#include <condition_variable>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vod/hls_playlist.h"
#include "vod/media_downloader_listener.h"
#include "vod/source.h"
#include "vod/types.h"

namespace vod {

class MediaDownloader {
 public:
  static std::unique_ptr<MediaDownloader> CreateMediaDownloader();
  static void DestroyDownloader(std::unique_ptr<MediaDownloader> downloader) { downloader.reset(); }
  ~MediaDownloader();
  MediaDownloader(const MediaDownloader&) = delete;
  MediaDownloader& operator=(const MediaDownloader&) = delete;

  void SetListener(MediaDownloaderListener* listener);  // not owned; outlives the downloader
  // Asynchronous: resolves the source and reads its playlist; OnPrepared or OnError.
  void Prepare(const VidAuthSource& source);
  void SelectTrack(int index);
  void SetSaveDir(const std::string& folder);
  // Asynchronous: fetches what is missing; progress, then OnCompletion or OnError.
  void Start();
  // Ends the transfer and waits for it; what arrived is kept for a later Start.
  void Stop();
  // Stops, then removes the item's files (never the folder itself).
  void DeleteFile();

  // Retry policy of a segment (tests shorten it).
  void SetRetryPolicy(int attempts, int firstBackoffMs);

  // The playlist file name for a video id: <vid>_0.m3u8.
  static std::string PlaylistNameFor(const std::string& vid);

 private:
  MediaDownloader() = default;
  void Post(std::function<void()> command);
  void Run();
  void DoPrepare(const VidAuthSource& source);
  void DoStart();
  bool LoadTrackPlaylist(int index, HlsPlaylist& playlist, std::string& playlistUrl, ErrorInfo& error);
  void Fail(int code, const std::string& message);
  MediaDownloaderListener* Listener();
  std::vector<std::string> KnownFiles();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> commands_;  // guarded by mutex_
  bool busy_ = false;                           // a command runs; guarded by mutex_
  bool quit_ = false;                           // guarded by mutex_
  std::atomic<bool> stop_{false};
  MediaDownloaderListener* listener_ = nullptr;  // guarded by mutex_
  int track_ = 0;                                // guarded by mutex_
  std::string saveDir_;                          // guarded by mutex_
  int retryAttempts_ = 5;                        // guarded by mutex_
  int retryBackoffMs_ = 250;                     // guarded by mutex_
  std::thread thread_;

  // Downloader thread, and the caller of DeleteFile once idle.
  bool prepared_ = false;
  VidAuthSource source_;
  MediaInfo info_;
  std::map<int, std::pair<HlsPlaylist, std::string>> playlists_;  // track index -> playlist, its URL
  std::vector<std::string> localNames_;                         // files of the last start
};

}  // namespace vod
