// A real run of qalm against the demo school: the start-up log lines in their order,
// the login window reached, and a clean end (SIGTERM closes it like its close button).
// A second qalm beside the login screen starts normally too.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "support/demo_server.h"
#include "support/utf16_log.h"
#include "shell/log.h"

namespace {

using namespace std::chrono_literals;

std::string TodaysLog() { return testsupport::ReadTodaysLog(QALM_BINARY_DIR "/src/log/", "browserlog"); }

// The main thread's lines of one process (its thread id is its process id).
std::vector<std::string> LinesOf(pid_t pid) {
  std::vector<std::string> lines;
  std::istringstream in(TodaysLog());
  const std::string tag = "][" + std::to_string(pid) + "]:";
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t at = line.find(tag);
    if (at != std::string::npos) lines.push_back(line.substr(at + tag.size()));
  }
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) == 0) return true;
  return false;
}

pid_t StartClient(const std::string& apiHost, const std::string& caFile, const std::string& home) {
  pid_t child = fork();
  if (child == 0) {
    setenv("QALM_API_HOST", apiHost.c_str(), 1);
    setenv("QALM_WEB_HOST", apiHost.c_str(), 1);
    setenv("QALM_CA_FILE", caFile.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    const std::string exe = std::string(QALM_BINARY_DIR) + "/src/qalm";
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// True once the process shows a window on the display.
bool WaitForWindow(pid_t pid, std::chrono::seconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  const std::string cmd = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " >/dev/null 2>&1";
  while (std::chrono::steady_clock::now() < end) {
    if (std::system(cmd.c_str()) == 0) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

bool WaitForLine(pid_t pid, const std::string& text, std::chrono::seconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (Has(LinesOf(pid), text)) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

int StopClient(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Startup, LogLinesInOrderFromARealRun) {
  DemoServer server;
  ASSERT_TRUE(server.Start());
  char tmpl[] = "/tmp/qalm-startup-test-XXXXXX";
  const std::string home = mkdtemp(tmpl);

  const pid_t first = StartClient(server.BaseUrl(), server.CaFile(), home);
  ASSERT_TRUE(WaitForLine(first, "*************after gSpLoginBackDlg Create*************", 60s));
  EXPECT_TRUE(WaitForWindow(first, 20s));
  // Only the login screen is up: a second client starts normally beside it (its log
  // lines are lost: the first holds today's file).
  const pid_t second = StartClient(server.BaseUrl(), server.CaFile(), home);
  EXPECT_TRUE(WaitForWindow(second, 60s));
  EXPECT_EQ(StopClient(second), 0);
  EXPECT_EQ(StopClient(first), 0);

  const std::vector<std::string> want = {
      "*************_tWinMain start*************",
      "FindWindow(L\"mainDlgClass\", QALM_DLG_NAME) nullptr",
      "*************after CefInitialize*************",
      "*************after CreateMyThreadPool*************",
      "*************after gSpLoginBackDlg Create*************",
      "*************_tWinMain end*************",
  };
  const std::vector<std::string> lines = LinesOf(first);
  size_t at = 0;
  for (const std::string& line : lines)
    if (at < want.size() && line == want[at]) ++at;
  EXPECT_EQ(at, want.size()) << "missing or out of order: " << (at < want.size() ? want[at] : "");
  const std::string cmd = "rm -rf '" + home + "'";
  [[maybe_unused]] int rc = std::system(cmd.c_str());
}

// A school that takes the connection and never answers: the start-up statistics
// report must not keep the login window from coming up.
TEST(Startup, SilentServerDoesNotHoldTheLoginWindowBack) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string host = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  char tmpl[] = "/tmp/qalm-startup-test-XXXXXX";
  const std::string home = mkdtemp(tmpl);
  const pid_t client = StartClient(host, "", home);
  // Well inside the transport's 30 s connection time-out, which a blocking report would wait out.
  EXPECT_TRUE(WaitForWindow(client, 20s));
  EXPECT_EQ(StopClient(client), 0);
  close(listener);
  const std::string cmd = "rm -rf '" + home + "'";
  [[maybe_unused]] int rc = std::system(cmd.c_str());
}

}  // namespace
