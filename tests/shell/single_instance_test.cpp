// A second start of the client finds the running main window, asks it to come to
// the front and ends with exit code 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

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

int RunClient() {
  pid_t child = fork();
  if (child == 0) {
    const std::string exe = std::string(QALM_BINARY_DIR) + "/src/qalm";
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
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

  // A window with another title is not the main window: the client starts normally.
  win::SetWindowText(hwnd, "其他窗口");
  main.activations = 0;
  EXPECT_EQ(RunClient(), 0);
  for (int i = 0; i < 20; ++i) win::PumpPending();
  EXPECT_EQ(main.activations, 0);
  win::DestroyWindow(hwnd);
}

}  // namespace
