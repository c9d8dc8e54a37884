// `cmake --install` into a scratch root: the tree a user gets, and the installed
// launcher starting the client from its own read-only folder against the demo school,
// with no setting but the school's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "e2e/journey.h"
#include "e2e/login_screen.h"
#include "e2e/main_screen.h"
#include "install_support.h"

namespace {

using e2e::Journey;
using namespace std::chrono_literals;

class Installed : public Journey {};

TEST_F(Installed, ScratchPrefixStartsFromItsOwnFolder) {
  const std::string root = Home().Root() + "/destdir";
  std::string out;
  ASSERT_EQ(install_check::Run("DESTDIR='" + root + "' '" QALM_CMAKE_COMMAND "' --install '" QALM_BINARY_DIR
                               "' --prefix /usr",
                               &out),
            0)
      << out;
  install_check::ExpectInstalledTree(root);

  // A system install's program folder is read-only: the day log goes to the state folder.
  const std::string program = root + "/usr/lib/qalm";
  ASSERT_EQ(chmod(program.c_str(), 0555), 0);
  StartQalm(root + "/usr/bin/qalm", program);
  const e2e::WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form) << "the installed client showed no login form";
  Step("installed-login-screen");
  ExpectStartupLines();
  // Journey A's first steps: a password login reaches the hand-over.
  e2e::FillPasswordForm(form, "zhangsan", "Xuexi2026", true);
  e2e::ClickLogin(form);
  ASSERT_TRUE(WaitForMainWindow(90s)) << "the installed client did not log in";
  Step("installed-after-login");

  // The question bank page: its web process runs the extension of the installed tree
  // (its day log, "renderlog", lies beside the client's).
  const e2e::WindowRef mainWindow = WaitForWindow(e2e::main_window::kClass, 5s);
  ASSERT_TRUE(mainWindow);
  e2e::Click(mainWindow, e2e::main_window::kQuestionsTab.x, e2e::main_window::kQuestionsTab.y);
  EXPECT_TRUE(WaitForLine("加载网址，URL=" + School().BaseUrl() + "/Tiku/", 30s)) << "no question bank page";
  const std::string extension = program + "/webext/";
  const e2e::DayLog renderLog = e2e::DayLog::Named(e2e::LogFolderFor(program, Home()), "renderlog");
  std::vector<std::string> loaded;
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (loaded.empty() && std::chrono::steady_clock::now() < end) {
    for (const std::string& line : renderLog.AllMessages())
      if (line.rfind("web extension ", 0) == 0) loaded.push_back(line.substr(14));
    if (loaded.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(loaded.empty()) << "no web process wrote where its extension lies (" << renderLog.Path() << ")";
  for (const std::string& path : loaded)
    EXPECT_EQ(path.rfind(extension, 0), 0u) << "a web process runs the extension at " << path;
  Step("installed-question-bank");
  // (root may write anywhere, so there the log stays beside the executable.)
  if (geteuid() != 0) {
    EXPECT_EQ(Log().Path().rfind(Home().StateHome() + "/qalm/log/", 0), 0u) << Log().Path();
    EXPECT_FALSE(std::filesystem::exists(program + "/log"));
  }
  ExpectCleanEnd();
}

}  // namespace
