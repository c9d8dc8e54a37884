// Download throughput over loopback: the 200 MB file of the demo school fetched by
// DownloadFile beside `curl -o` of the same file in the same run, then four at
// once through the worker pool beside four curl processes at once. Prints the
// throughput of each and the ratios to curl.
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "download/download_registry.h"
#include "download/file_download.h"
#include "shell/sysinfo.h"
#include "storage/thread_pool.h"
#include "support/demo_server.h"
#include "win/message.h"

// posix_spawnp gets this process's environment, so each curl child sees whatever main has set.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Single downloads are repeated kRounds times and the best (minimum) time is kept.
constexpr int kRounds = 5;
constexpr int kParallel = 4;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs curl found on PATH: -s hides progress while -S still prints errors. The argv pointers point
// into args, which outlives the spawn. Returns -1 on failure, which WaitOk treats as a failed
// download.
pid_t SpawnCurl(const std::string& ca, const std::string& url, const std::string& out) {
  std::vector<std::string> args = {"curl", "-s", "-S", "--cacert", ca, "-o", out, url};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Seconds and microseconds are summed separately; dividing the microsecond sum by 1e6 absorbs any
// carry past one second.
double CpuSeconds(const struct rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Waits for the child; cpu receives its user + system time.
bool WaitOk(pid_t pid, double* cpu = nullptr) {
  int status = 0;
  struct rusage usage {};
  // A pid of 0 or less skips wait4; usage then stays zero and cpu reports 0.
  const bool ok = pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (cpu) *cpu = CpuSeconds(usage);
  return ok;
}

double ThreadCpuSeconds() {
  struct rusage usage {};
  // RUSAGE_THREAD counts only the calling thread, so the figure covers work DownloadFile does on
  // this thread.
  getrusage(RUSAGE_THREAD, &usage);
  return CpuSeconds(usage);
}

// Counts the results posted to it.
class ResultCounter : public win::MessageHandler {
 public:
  // Registering gives a handle downloads can post their result to; the destructor unregisters it.
  ResultCounter() : hwnd(win::RegisterWindow(this)) {}
  ~ResultCounter() override { win::UnregisterWindow(hwnd); }
  win::LRESULT HandleMessage(win::Message& msg) override {
    // wParam 0 counts as success and any other value as failure.
    if (msg.message == WM_DOWNLOAD_RESULT) (msg.wParam == 0 ? ok : failed)++;
    return 0;
  }
  win::HWND hwnd;
  int ok = 0;
  int failed = 0;
};

// The output file's full path goes into folder. The record is registered under DT_DOCUMENT before
// a copy is returned, so it exists in the registry before any download runs.
DownloadRecord Record(const std::string& id, const std::string& url, const std::string& path, win::HWND window) {
  DownloadRecord r;
  r.kind = DT_DOCUMENT;
  r.classId = "bench";
  r.itemId = id;
  r.url = url;
  r.folder = path;
  r.window = window;
  DownloadRegistry::Get().AddRecord(r, DT_DOCUMENT);
  return r;
}

}  // namespace

int main() {
  DemoServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "demo server did not start\n");
    return 1;
  }
  // Set before any download so the client code verifies the demo server's certificate against its
  // CA; 1 overwrites an inherited value.
  setenv("QALM_CA_FILE", server.CaFile().c_str(), 1);
  const std::string url = server.BaseUrl() + "/files/big/bench.bin";
  const fs::path dir = fs::temp_directory_path() / ("qalm-download-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  ResultCounter counter;

  // Starting at 1e9 makes the first round's values replace the defaults through std::min.
  double curlBest = 1e9;
  double oursBest = 1e9;
  double curlCpu = 1e9;
  double oursCpu = 1e9;
  uint64_t bytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string curlOut = (dir / "curl.bin").string();
    auto start = Clock::now();
    double cpu = 0;
    // Timing spans spawn to reap, so curl's process start-up is included.
    if (!WaitOk(SpawnCurl(server.CaFile(), url, curlOut), &cpu)) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    curlBest = std::min(curlBest, Seconds(Clock::now() - start));
    curlCpu = std::min(curlCpu, cpu);
    // curl's file size becomes the reference that DownloadFile's output must match exactly.
    bytes = GetFileSizeOf(curlOut);
    fs::remove(curlOut);

    const std::string ourOut = (dir / "ours.bin").string();
    DownloadRecord rec = Record("single" + std::to_string(round), url, ourOut, counter.hwnd);
    start = Clock::now();
    const double cpuBefore = ThreadCpuSeconds();
    // DownloadFile runs synchronously here, so wall and thread-CPU time bracket the whole
    // download. Its result message is only delivered by the PumpPending that follows.
    DownloadFile(rec);
    oursCpu = std::min(oursCpu, ThreadCpuSeconds() - cpuBefore);
    oursBest = std::min(oursBest, Seconds(Clock::now() - start));
    win::PumpPending();
    // counter.failed accumulates, so a failure in any round stops the benchmark.
    if (GetFileSizeOf(ourOut) != bytes || counter.failed) {
      std::fprintf(stderr, "DownloadFile did not complete\n");
      return 1;
    }
    fs::remove(ourOut);
  }

  // Four at once: curl processes, then pool tasks (which start after the pool's
  // dispatch and wake-up delays, a fixed cost of about a quarter second).
  auto start = Clock::now();
  std::vector<pid_t> pids;
  for (int i = 0; i < kParallel; ++i)
    pids.push_back(SpawnCurl(server.CaFile(), url, (dir / ("curl" + std::to_string(i))).string()));
  bool curlOk = true;
  // WaitOk is evaluated first so every child is reaped even after one has failed.
  for (pid_t pid : pids) curlOk = WaitOk(pid) && curlOk;
  const double curlParallel = Seconds(Clock::now() - start);
  for (int i = 0; i < kParallel; ++i) fs::remove(dir / ("curl" + std::to_string(i)));

  ThreadPool::CreateMyThreadPool();
  // ok still holds the single rounds' successes and must be cleared for the loop below. failed is
  // necessarily zero here, since any failure has already exited.
  counter.ok = 0;
  start = Clock::now();
  for (int i = 0; i < kParallel; ++i)
    AddDownloadTask(Record("pool" + std::to_string(i), url, (dir / ("pool" + std::to_string(i))).string(),
                           counter.hwnd));
  // Results arrive only as posted messages, so the loop pumps them and polls every 2 ms until all
  // kParallel tasks have reported.
  while (counter.ok + counter.failed < kParallel) {
    win::PumpPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double poolParallel = Seconds(Clock::now() - start);
  ThreadPool::StopAll();
  fs::remove_all(dir);
  if (!curlOk || counter.failed) {
    std::fprintf(stderr, "parallel downloads failed\n");
    return 1;
  }

  // Bytes become MiB; for example, 100 MiB done in 0.5 s prints 200 MiB/s. A ratio curlBest /
  // oursBest above 1 means DownloadFile was faster.
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::printf("file: %.0f MiB over loopback HTTPS, best of %d (wall-clock figures vary with the machine's load)\n", mb, kRounds);
  std::printf("curl -o           %8.1f MiB/s\n", mb / curlBest);
  std::printf("DownloadFile      %8.1f MiB/s   ratio to curl %.2f (target >= 0.90)\n", mb / oursBest,
              curlBest / oursBest);
  std::printf("CPU per file      curl %.2f s, DownloadFile %.2f s   ratio %.2f (less is better)\n", curlCpu,
              oursCpu, oursCpu / curlCpu);
  // Aggregate throughput: four files' worth of data over the wall time of the whole batch.
  std::printf("4 x curl          %8.1f MiB/s\n", kParallel * mb / curlParallel);
  std::printf("4 x pool tasks    %8.1f MiB/s   ratio to curl %.2f\n", kParallel * mb / poolParallel,
              curlParallel / poolParallel);
  return 0;
}
