// Shared pieces of the VOD tests: one demo server per test program, the client's
// application file pointing at it, play auths and listeners
// that record what arrives so a test can wait for it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/demo_server.h"
#include "support/temp_dir.h"
#include "vod/media_downloader.h"
#include "vod/player.h"
#include "vod/service.h"

namespace vodtest {

inline const std::string kLesson1Min = "5b1f0c2a9e3d4f6a8c7b1e2d3f4a5b6c";
inline const std::string kLesson3Min = "7c2e1d3b0f4e5a6b9d8c2f3e4a5b6c7d";
inline const std::string kLesson10Min = "9d3f2e4c1a5f6b7c0e9d3a4f5b6c7d8e";
inline const std::string kLessonAes = "3a4b5c6d7e8f90a1b2c3d4e5f6a7b8c9";

// The demo server of this test program, started on first use.
inline DemoServer& Server() {
  // A static object, so that the server is stopped when the program exits.
  static DemoServer server;
  static const bool started = [] {
    bool ok = server.Start();
    if (!ok) std::fprintf(stderr, "demo server did not start\n");
    return ok;
  }();
  (void)started;
  return server;
}

// Points the VOD service at the demo server; true when it is up.
inline bool ConnectService() {
  static TempDir dir;
  DemoServer& server = Server();
  if (server.BaseUrl().empty()) return false;
  std::string file = dir.path() + "/encryptedApp.dat";
  std::ofstream(file) << "endpoint=" << server.BaseUrl() << "\nappKey=test-app\n";
  return vod::InitPrivateService(file, server.CaFile());
}

inline std::string PlayAuth(const std::string& vid, long ttlSeconds = 3600) {
  return Server().Admin("/admin/vod/playauth?vid=" + vid + "&ttl=" + std::to_string(ttlSeconds));
}

inline vod::VidAuthSource Source(const std::string& vid, const std::string& playAuth) {
  vod::VidAuthSource source;
  source.InitWithVid(vid, playAuth, "cn-shanghai");
  return source;
}

// Waits for pred under the recorder's lock, pumping pump() between short waits.
template <class Pred>
bool WaitFor(std::mutex& m, std::condition_variable& cv, int timeoutMs, Pred pred,
             const std::function<void()>& pump = {}) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lock(m);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (pump) {
      lock.unlock();
      pump();
      lock.lock();
      cv.wait_for(lock, std::chrono::milliseconds(10));
    } else {
      cv.wait_until(lock, deadline);
    }
  }
  return true;
}

class DownloadRecorder : public vod::MediaDownloaderListener {
 public:
  void OnPrepared(vod::MediaDownloader*, const vod::MediaInfo& info) override {
    std::lock_guard<std::mutex> lock(mutex);
    prepared = true;
    this->info = info;
    cv.notify_all();
  }
  void OnError(vod::MediaDownloader*, const vod::ErrorInfo& e) override {
    std::lock_guard<std::mutex> lock(mutex);
    error = e;
    cv.notify_all();
  }
  void OnDownloadingProgress(vod::MediaDownloader*, int percent) override {
    std::lock_guard<std::mutex> lock(mutex);
    progress.push_back(percent);
    cv.notify_all();
  }
  void OnCompletion(vod::MediaDownloader*) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++completions;
    cv.notify_all();
  }
  bool WaitPrepared(int ms = 15000) {
    return WaitFor(mutex, cv, ms, [this] { return prepared || error.has_value(); }) && prepared;
  }
  // True once completed or failed.
  bool WaitDone(int ms = 60000) {
    return WaitFor(mutex, cv, ms, [this] { return completions > 0 || error.has_value(); });
  }
  bool WaitProgress(int atLeast, int ms = 30000) {
    return WaitFor(mutex, cv, ms, [&] { return (!progress.empty() && progress.back() >= atLeast) || error; });
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    error.reset();
    completions = 0;
    progress.clear();
  }

  std::mutex mutex;
  std::condition_variable cv;
  bool prepared = false;
  vod::MediaInfo info;
  std::optional<vod::ErrorInfo> error;
  std::vector<int> progress;
  int completions = 0;
};

// The lesson vid downloaded by the media downloader into dir: its playlist's path, or
// empty (and the test failed) when the download did not finish.
inline std::string DownloadLesson(const std::string& vid, const std::string& dir) {
  DownloadRecorder rec;
  auto d = vod::MediaDownloader::CreateMediaDownloader();
  d->SetListener(&rec);
  d->Prepare(Source(vid, PlayAuth(vid)));
  if (!rec.WaitPrepared()) {
    ADD_FAILURE() << "the download of " << vid << " was not prepared";
    return {};
  }
  d->SelectTrack(0);
  d->SetSaveDir(dir);
  d->Start();
  if (!rec.WaitDone() || rec.error) {
    ADD_FAILURE() << "the download of " << vid << " did not finish";
    return {};
  }
  return dir + "/" + vid + "_0.m3u8";
}

// The folder of this test program's executable.
inline std::string ExecutableFolder() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  const std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

// The player's application file beside the executable, naming the video service's
// endpoint, as the build writes it for the program.
inline void WriteApplicationFile(const std::string& endpoint) {
  std::ofstream(ExecutableFolder() + "/encryptedApp.dat") << "endpoint=" << endpoint << "\nappKey=test-app\n";
}

// Media duration in seconds as ffprobe (not our code) reads it; negative on failure.
inline double ProbeDuration(const std::string& path) {
  std::string cmd = "ffprobe -v error -allowed_extensions ALL -show_entries format=duration -of csv=p=0 '" + path +
                    "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[128] = {0};
  bool got = std::fgets(buf, sizeof buf, p) != nullptr;
  int rc = pclose(p);
  return got && rc == 0 ? std::atof(buf) : -1;
}

}  // namespace vodtest
