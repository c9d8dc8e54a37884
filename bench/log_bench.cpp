// 100,000 log lines from four threads through LogNormal, beside a raw write(2) loop
// of the same bytes from four threads; prints both throughputs and their ratio.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/log.h"
#include "shell/text.h"

namespace {

constexpr int kThreads = 4;
// Each thread writes kLines / kThreads lines, 25,000 here, so both loops write 100,000 lines only
// while kLines divides evenly by kThreads.
constexpr int kLines = 100000;
const std::string kMessage = "DownloadFile https://school.example/handout/lesson-12.pdf return code:0 下载完成";

// Starts kThreads threads that each run the same body, and returns the wall time until all have
// joined, thread start-up included.
template <class Body>
double Seconds(Body body) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(body);
  for (auto& th : threads) th.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RunLog(const std::string& path) {
  // Each round starts from an empty file, so the size read in main counts one round's lines.
  std::filesystem::remove(path);
  OpenLogFile(path);
  const double s = Seconds([] {
    for (int i = 0; i < kLines / kThreads; ++i) LogNormal(kMessage);
  });
  CloseLogFile();
  return s;
}

double RunRaw(const std::string& path) {
  std::filesystem::remove(path);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::string line;
  // The line is built once, so each iteration of the raw loop only takes the lock and writes.
  AppendUtf16Le(line, FormatLogTime() + "[normal][12345]:" + kMessage + "\r\n");
  std::mutex mu;
  const double s = Seconds([&] {
    for (int i = 0; i < kLines / kThreads; ++i) {
      std::lock_guard lock(mu);
      // Aborting on a failed write keeps a broken run from reporting a time.
      if (write(fd, line.data(), line.size()) < 0) std::abort();
    }
  });
  close(fd);
  return s;
}

}  // namespace

int main() {
  const std::string dir = std::filesystem::temp_directory_path() / ("qalm-log-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  double ours = 1e9, raw = 1e9;
  for (int round = 0; round < 5; ++round) {  // best of five, alternating, to even out noise
    ours = std::min(ours, RunLog(dir + "/ours.txt"));
    raw = std::min(raw, RunRaw(dir + "/raw.txt"));
  }
  // This is the file from the last RunLog round, and every round writes the same line count.
  const auto bytes = std::filesystem::file_size(dir + "/ours.txt");
  std::filesystem::remove_all(dir);
  std::printf("LogNormal:  %d lines, %d threads, %.3f s, %.0f lines/s, %.1f MB/s\n", kLines, kThreads, ours,
              kLines / ours, bytes / ours / 1e6);
  std::printf("raw write:  %d lines, %d threads, %.3f s, %.0f lines/s\n", kLines, kThreads, raw, kLines / raw);
  // Seconds invert into throughput: for example, raw 1.0 s against ours 1.25 s gives 0.80.
  std::printf("ratio (ours / raw throughput): %.2f (target >= 0.80)\n", raw / ours);
  return 0;
}
