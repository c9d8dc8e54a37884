// Downloads one lesson and exits: a separate process for the test that kills a
// download with SIGKILL and continues it. Usage: vod_download_tool APPFILE CAFILE VID PLAYAUTH DIR
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "vod/media_downloader.h"
#include "vod/service.h"

namespace {

class Listener : public vod::MediaDownloaderListener {
 public:
  void OnPrepared(vod::MediaDownloader*, const vod::MediaInfo&) override { prepared = true; }
  void OnError(vod::MediaDownloader*, const vod::ErrorInfo& e) override {
    std::fprintf(stderr, "error %d: %s\n", e.code, e.message.c_str());
    failed = true;
  }
  void OnCompletion(vod::MediaDownloader*) override { done = true; }
  std::atomic<bool> prepared{false}, failed{false}, done{false};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  if (!vod::InitPrivateService(argv[1], argv[2])) return 3;
  Listener listener;
  auto downloader = vod::MediaDownloader::CreateMediaDownloader();
  downloader->SetListener(&listener);
  vod::VidAuthSource source;
  source.InitWithVid(argv[3], argv[4], "cn-shanghai");
  downloader->Prepare(source);
  while (!listener.prepared && !listener.failed) usleep(10000);
  if (listener.failed) return 1;
  downloader->SelectTrack(0);
  downloader->SetSaveDir(argv[5]);
  downloader->Start();
  while (!listener.done && !listener.failed) usleep(10000);
  return listener.done ? 0 : 1;
}
