// In-process tests of the main window and its parts: their environment (the demo
// school, the browser framework, a process log), a login through the school's API and
// the main window opened and closed as the program does it.
#pragma once

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "api/account_replies.h"
#include "api/course_replies.h"
#include "api/course_tree.h"
#include "browser/client_app_browser.h"
#include "dui/control.h"
#include "gui_input.h"
#include "gui_window.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "support/school_gui_env.h"
#include "support/utf16_log.h"
#include "win/message.h"
#include "win/window.h"
#include "windows/main_dlg.h"

namespace schooltest {

// SchoolGuiEnvironment with the browser's folders, the process log logName in the
// root's "log/" and the browser framework; the main window is gone at the end. A
// program's environment calls SetUp first and TearDown last, as for its base.
class MainWindowEnvironment : public SchoolGuiEnvironment {
 public:
  MainWindowEnvironment(std::string programName, std::string root, std::string logName)
      : SchoolGuiEnvironment(std::move(programName), std::move(root), true), logName_(std::move(logName)) {}

  void SetUp() override {
    SchoolGuiEnvironment::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(GetSettings().webHost, Server()->BaseUrl());
    EnsureFolderTree(Root() + "log/");
    StartProcessLog(Root() + "log/", logName_, std::time(nullptr));
    ASSERT_TRUE(cef::StartBrowserFramework(&app_, Root() + "renderlog/"));
  }
  void TearDown() override {
    gSpMainDlg.reset();
    cef::StopBrowserFramework();
    guitest::Settle(std::chrono::milliseconds(50));
    SchoolGuiEnvironment::TearDown();
  }

  // Today's process log of the program, as UTF-8.
  std::string ReadLog() const { return testsupport::ReadTodaysLog(Root() + "log/", logName_); }

 private:
  std::string logName_;
  cef::ClientAppBrowser app_;
};

// Like guitest::WaitFor, but safe once a quit is pending (the loop's source then
// stays ready, so draining the loop until it is idle would never end).
inline bool PumpUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return pred();
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

using guitest::ScreenCenter;

// What the login window's worker does before the hand-over: the login, the account
// remembered and the course tree loaded.
inline void LoginThroughApi(const std::string& user, const std::string& password) {
  CourseTree::Get().Clear();
  ASSERT_EQ(ParseLoginUsrName(user, password), "登录成功");
  gLoginAccount = user;
  ParseGetMyCourse();
}

// The main window as the login hand-over opens it, once it shows; null on failure.
inline MainDlg* OpenMainWindow() {
  EXPECT_TRUE(OpenMainDlg());
  MainDlg* dlg = gSpMainDlg.get();
  if (!dlg) return nullptr;
  EXPECT_TRUE(guitest::WaitFor([&] { return win::IsWindowVisible(dlg->GetHWND()); }));
  guitest::Settle(std::chrono::milliseconds(300));
  return dlg;
}

// Closes the main window for real, as "exit" does, and takes the quit it posts.
inline void CloseMainWindowForReal() {
  if (!gSpMainDlg) return;
  win::HWND hwnd = gSpMainDlg->GetHWND();
  if (hwnd && win::IsWindow(hwnd)) {
    win::PostMessage(hwnd, win::WM_CLOSE);
    PumpUntil([&] { return !win::IsWindow(hwnd); });
  }
  if (win::QuitPending()) win::RunMessageLoop();
  gSpMainDlg.reset();
}

}  // namespace schooltest
