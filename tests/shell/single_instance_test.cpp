// A second start of the client finds the running main window, asks it to come to
// the front and ends with exit code 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "shell/startup.h"
#include "win/message.h"
#include "win/window.h"

namespace {

struct MainWindow : win::MessageHandler {
  int activations = 0;
  win::LRESULT HandleMessage(win::Message& m) override {
    if (m.message == WM_MAINDLG_ACTIVATE) ++activations;
    return win::DefWindowProc(m.hwnd, m.message, m.wParam, m.lParam);
  }
};

pid_t StartClient() {
  pid_t child = fork();
  if (child == 0) {
    const std::string exe = std::string(QALM_BINARY_DIR) + "/src/qalm";
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

int RunClient() {
  const pid_t child = StartClient();
  int status = 0;
  // Keep the loop running while the client connects to the window's socket.
  while (waitpid(child, &status, WNOHANG) == 0) win::PumpPending();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, SecondStartActivatesTheRunningMainWindow) {
  MainWindow main;
  win::CreateParams params;
  params.className = kMainDlgClass;
  params.title = QALM_DLG_NAME;
  params.style = win::WS_OVERLAPPEDWINDOW;
  params.width = 300;
  params.height = 200;
  win::HWND hwnd = win::CreateNativeWindow(&main, params);
  ASSERT_NE(hwnd, nullptr);

  EXPECT_EQ(RunClient(), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (main.activations == 0 && std::chrono::steady_clock::now() < deadline) win::PumpPending();
  EXPECT_EQ(main.activations, 1);

  // A window with another title is not the main window: the client starts normally,
  // shows its login screen and keeps running until it is told to end.
  win::SetWindowText(hwnd, "其他窗口");
  main.activations = 0;
  const pid_t client = StartClient();
  const std::string shown = "xdotool search --onlyvisible --pid " + std::to_string(client) + " >/dev/null 2>&1";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool up = false;
  while (!up && std::chrono::steady_clock::now() < until && waitpid(client, nullptr, WNOHANG) == 0) {
    win::PumpPending();
    up = std::system(shown.c_str()) == 0;
  }
  EXPECT_TRUE(up) << "the client did not start normally";
  kill(client, SIGTERM);
  int status = 0;
  while (waitpid(client, &status, WNOHANG) == 0) win::PumpPending();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < 20; ++i) win::PumpPending();
  EXPECT_EQ(main.activations, 0);
  win::DestroyWindow(hwnd);
}

}  // namespace
