// The VOD layer beside peer tools over loopback, in the same run:
//  - a 10-minute lesson downloaded by MediaDownloader beside one `curl` process
//    fetching the same playlist and segments one after another (target: at least
//    0.9 of curl's throughput);
//  - prepare to first frame of the online stream in Player beside
//    `mpv --vo=null --ao=null --frames=1` of the same stream (target: within 1.2).
// Prints the figures of each round's best and the ratios.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_server.h"
#include "vod/media_downloader.h"
#include "vod/player.h"
#include "vod/service.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
const std::string kLesson10Min = "9d3f2e4c1a5f6b7c0e9d3a4f5b6c7d8e";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits for one of the listener's outcomes.
struct Waiter {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool ok = false;
  void Finish(bool success) {
    std::lock_guard<std::mutex> lock(m);
    done = true;
    ok = success;
    cv.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, std::chrono::seconds(120), [this] { return done; });
    return done && ok;
  }
};

struct DownloadListener : vod::MediaDownloaderListener, Waiter {
  void OnPrepared(vod::MediaDownloader*, const vod::MediaInfo&) override { Finish(true); }
  void OnError(vod::MediaDownloader*, const vod::ErrorInfo& e) override {
    std::fprintf(stderr, "download error: %s\n", e.message.c_str());
    Finish(false);
  }
  void OnCompletion(vod::MediaDownloader*) override { Finish(true); }
};

struct PlayerListener : vod::PlayerListener, Waiter {
  void OnEvent(vod::Player*, int type) override {
    if (type == vod::kEventFirstFrame) Finish(true);
  }
  void OnError(vod::Player*, const vod::ErrorInfo& e) override {
    std::fprintf(stderr, "player error: %s\n", e.message.c_str());
    Finish(false);
  }
};

}  // namespace

int main() {
  DemoServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "demo server did not start\n");
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("qalm-vod-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "app.dat") << "endpoint=" << server.BaseUrl() << "\nappKey=bench\n";
  if (!vod::InitPrivateService((dir / "app.dat").string(), server.CaFile())) return 1;
  // The lesson's signed folder: its files resolve against it as the playlist's do.
  const std::string playlistUrl = server.SignedUrl("/vod/media/" + kLesson10Min + "/index.m3u8");
  const std::string media = playlistUrl.substr(0, playlistUrl.rfind('/') + 1);
  auto playAuth = [&] { return server.Admin("/admin/vod/playauth?vid=" + kLesson10Min); };

  // The curl side: the playlist and every segment it names, in order, one process.
  std::vector<std::string> names = {"index.m3u8"};
  {
    std::ifstream playlist(server.AssetsDir() + "/media/" + kLesson10Min + "/index.m3u8");
    for (std::string line; std::getline(playlist, line);) {
      if (!line.empty() && line[0] != '#') names.push_back(line);
    }
  }
  uint64_t bytes = 0;
  for (const auto& n : names) bytes += fs::file_size(server.AssetsDir() + "/media/" + kLesson10Min + "/" + n);

  double oursBest = 1e9, curlBest = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path curlDir = dir / "curl";
    fs::remove_all(curlDir);
    fs::create_directories(curlDir);
    {
      std::ofstream config(dir / "curl.cfg");
      for (const auto& n : names) config << "url = \"" << media << n << "\"\noutput = \"" << (curlDir / n).string() << "\"\n";
    }
    auto start = Clock::now();
    if (!Run({"curl", "-s", "-S", "-f", "--cacert", server.CaFile(), "-K", (dir / "curl.cfg").string()})) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    curlBest = std::min(curlBest, Seconds(Clock::now() - start));

    const fs::path oursDir = dir / "ours";
    fs::remove_all(oursDir);
    auto downloader = vod::MediaDownloader::CreateMediaDownloader();
    DownloadListener prepared;
    downloader->SetListener(&prepared);
    vod::VidAuthSource source;
    source.InitWithVid(kLesson10Min, playAuth(), "cn-shanghai");
    start = Clock::now();
    downloader->Prepare(source);
    if (!prepared.Wait()) return 1;
    DownloadListener completed;
    downloader->SetListener(&completed);
    downloader->SelectTrack(0);
    downloader->SetSaveDir(oursDir.string());
    downloader->Start();
    if (!completed.Wait()) return 1;
    oursBest = std::min(oursBest, Seconds(Clock::now() - start));
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("download %.1f MB, %zu files: MediaDownloader %.0f MB/s, curl %.0f MB/s, ratio %.2f (target >= 0.90)\n",
              mb, names.size(), mb / oursBest, mb / curlBest, curlBest / oursBest);

  double playerBest = 1e9, mpvBest = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    // mpv's own clock from its start to the first frame shown, read from its log.
    std::string cmd = "mpv --no-config --vo=null --ao=null --ytdl=no --tls-verify=yes '--tls-ca-file=" +
                      server.CaFile() + "' --frames=1 --msg-time --msg-level=all=no,cplayer=v '" + media +
                      "index.m3u8' 2>&1";
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) return 1;
    double mpvFirstFrame = -1;
    char line[1024];
    while (std::fgets(line, sizeof line, out)) {
      if (std::strstr(line, "first video frame after restart shown")) mpvFirstFrame = std::atof(line + 1);
    }
    if (pclose(out) != 0 || mpvFirstFrame < 0) {
      std::fprintf(stderr, "mpv failed\n");
      return 1;
    }
    mpvBest = std::min(mpvBest, mpvFirstFrame);

    // Ours from creating the player, as mpv's clock starts before its core exists.
    PlayerListener listener;
    auto start = Clock::now();
    auto player = vod::Player::CreatePlayer();
    player->SetListener(&listener);
    player->SetAudioOutput("null");
    player->SetAutoPlay(true);
    vod::VidAuthSource source;
    source.InitWithVid(kLesson10Min, playAuth(), "cn-shanghai");
    player->SetSource(source);
    player->Prepare();
    if (!listener.Wait()) return 1;
    playerBest = std::min(playerBest, Seconds(Clock::now() - start));
  }
  std::printf("first frame: Player %.0f ms (with play info), mpv %.0f ms (its start to first frame), "
              "ratio %.2f (target <= 1.20)\n",
              playerBest * 1000, mpvBest * 1000, playerBest / mpvBest);
  fs::remove_all(dir);
  return 0;
}
