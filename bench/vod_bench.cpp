// The VOD layer beside peer tools over loopback, in the same run:
//  - a 10-minute lesson downloaded by MediaDownloader beside one `curl` process
//    fetching the same playlist and segments one after another (target: at least
//    0.9 of curl's throughput);
//  - prepare to first frame of the online stream in Player beside
//    `mpv --vo=null --ao=null --frames=1` of the same stream (target: within 1.2);
//  - with a display: a click on play to the first frame in the player window (window
//    and bars, play auth request, prepare) beside `mpv` opening the same lesson in a
//    window of its own (target: within 1.3), and the UI thread's longest stall while
//    the window plays, is maximised, restored and moved (target: at most 100 ms).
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
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_server.h"
#ifdef QALM_BENCH_PLAYER_WINDOW
#include <gtk/gtk.h>

#include "api/account_replies.h"
#include "dui/button.h"
#include "dui/paint_manager.h"
#include "player/local_media_player_wnd.h"
#include "player/open_player.h"
#include "player/player_window_messages.h"
#include "win/window.h"
#endif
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

#ifdef QALM_BENCH_PLAYER_WINDOW
std::string ExecutableFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

// Runs the UI loop until done() holds; false after the time-out.
bool PumpUntil(const std::function<bool()>& done, double seconds = 60) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    win::PumpPending();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

bool ShowsPause(LocalMediaPlayerWnd* w) {
  auto* play = w->GetControlBar()->GetPaintManager().FindControlAs<dui::CButtonUI>("playbtn");
  return play && play->GetForeImage().file == "icon_pause.png";
}

bool CloseAndWait(LocalMediaPlayerWnd* w) {
  win::HWND hwnd = w->GetHWND();
  win::PostMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE);
  return PumpUntil([&] { return !win::IsWindow(hwnd); });
}

// The longest gap between ticks of a 5 ms UI timer.
struct StallMeter {
  Clock::time_point last = Clock::now();
  double worst = 0;
  static gboolean Tick(gpointer self) {
    auto* m = static_cast<StallMeter*>(self);
    const auto now = Clock::now();
    m->worst = std::max(m->worst, Seconds(now - m->last) * 1000 - 5);
    m->last = now;
    return G_SOURCE_CONTINUE;
  }
};

int WindowCase(DemoServer& server) {
  int argc = 0;
  char** argv = nullptr;
  if (!win::InitGui(&argc, &argv)) {
    std::printf("player window: no display, skipped\n");
    return 0;
  }
  dui::CPaintManagerUI::SetResourcePath(QALM_SKIN_DIR);
  if (ParseLoginUsrName("zhangsan", "Xuexi2026") != "登录成功") return 1;
  LessonInfo lesson;
  lesson.id = "10101002";
  lesson.name = "第2讲 建设工程经济导学（2）";
  lesson.video = kLesson10Min;
  lesson.learned_duration = "0";
  const std::string media = server.SignedUrl("/vod/media/" + kLesson10Min + "/index.m3u8");

  double oursBest = 1e9, mpvBest = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    std::string cmd = "mpv --no-config --vo=gpu,x11 --gpu-sw=yes --ao=null --ytdl=no --geometry=800x600 "
                      "--tls-verify=yes '--tls-ca-file=" + server.CaFile() +
                      "' --frames=1 --msg-time --msg-level=all=no,cplayer=v '" + media + "' 2>&1";
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) return 1;
    double mpvFirstFrame = -1;
    char line[1024];
    while (std::fgets(line, sizeof line, out)) {
      if (std::strstr(line, "first video frame after restart shown")) mpvFirstFrame = std::atof(line + 1);
    }
    if (pclose(out) != 0 || mpvFirstFrame < 0) {
      std::fprintf(stderr, "mpv with a window failed\n");
      return 1;
    }
    mpvBest = std::min(mpvBest, mpvFirstFrame);

    const auto start = Clock::now();
    LocalMediaPlayerWnd* w = OpenOnlinePlayer("10101", lesson);
    if (!w || !PumpUntil([&] { return ShowsPause(w); })) return 1;
    oursBest = std::min(oursBest, Seconds(Clock::now() - start));
    if (!CloseAndWait(w)) return 1;
  }
  std::printf("player window first frame: click to picture %.0f ms (window, play auth, prepare), "
              "mpv in a window %.0f ms, ratio %.2f (target <= 1.30)\n",
              oursBest * 1000, mpvBest * 1000, oursBest / mpvBest);

  // Playback with the window maximised, restored and moved while a UI timer ticks.
  LocalMediaPlayerWnd* w = OpenOnlinePlayer("10101", lesson);
  if (!w || !PumpUntil([&] { return ShowsPause(w); })) return 1;
  StallMeter meter;
  const guint timer = g_timeout_add(5, &StallMeter::Tick, &meter);
  const win::HWND hwnd = w->GetHWND();
  for (int i = 0; i < 6; ++i) {
    win::PostMessage(hwnd, i % 2 == 0 ? WM_PLAYER_MAXIMIZE : WM_PLAYER_RESTORE);
    const auto until = Clock::now() + std::chrono::milliseconds(700);
    PumpUntil([&] { return Clock::now() > until; });
  }
  for (int i = 0; i < 20; ++i) {
    win::RECT rc{};
    win::GetWindowRect(hwnd, &rc);
    win::SetWindowPos(hwnd, nullptr, rc.left + (i % 2 ? -15 : 15), rc.top, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    const auto until = Clock::now() + std::chrono::milliseconds(100);
    PumpUntil([&] { return Clock::now() > until; });
  }
  meter.last = Clock::now();
  const auto until = Clock::now() + std::chrono::seconds(3);
  PumpUntil([&] { return Clock::now() > until; });
  g_source_remove(timer);
  const bool playing = w->GetPlayer() && !w->GetPlayer()->GetPlayer()->IsPaused();
  std::printf("player window UI thread: worst stall %.1f ms over 9 s of playback with maximise, restore and "
              "moves (target <= 100 ms)%s\n",
              meter.worst, playing ? "" : " [playback stopped!]");
  return CloseAndWait(w) ? 0 : 1;
}
#endif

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
  int rc = 0;
#ifdef QALM_BENCH_PLAYER_WINDOW
  // The player window's own requests go to the demo school; its wrapper reads the
  // application file beside the executable.
  setenv("QALM_API_HOST", server.BaseUrl().c_str(), 1);
  setenv("QALM_CA_FILE", server.CaFile().c_str(), 1);
  setenv("QALM_VOD_AO", "null", 1);
  std::ofstream(ExecutableFolder() + "/encryptedApp.dat") << "endpoint=" << server.BaseUrl() << "\nappKey=bench\n";
  rc = WindowCase(server);
#endif
  fs::remove_all(dir);
  return rc;
}
