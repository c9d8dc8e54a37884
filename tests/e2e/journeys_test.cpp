// Whole journeys of a student through the real qalm executable: started as its own
// process against a demo school, driven only by real input on the X display, checked
// by what a user can see (windows, the day log, files on disk, the school's admin API).
// Each journey runs as far as this build's windows go and names what it waits for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/journey.h"
#include "e2e/login_screen.h"

namespace e2e {
namespace {

namespace lf = login_form;

constexpr const char* kMainWindowPending =
    "waits for the main window: MainDlg registered at start-up with LoginBackDlg::SetMainWindowOpener";

// True when some file under folder holds the bytes of text.
bool AnyFileHolds(const std::string& folder, const std::string& text) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str().find(text) != std::string::npos) return true;
  }
  return false;
}

// Each journey runs twice: against a healthy school, and against one with faults
// (slow API, dropped downloads, a failing class request), where it must still
// complete or show the message the program gives for that fault.
enum class Pass { Plain, Faults };

class Journeys : public Journey, public ::testing::WithParamInterface<Pass> {
 protected:
  void SetUp() override {
    Journey::SetUp();
    if (!HasFatalFailure() && GetParam() == Pass::Faults) ArmSchoolFaults();
  }

  // Password login with "记住密码" and "自动登录".
  void PasswordLogin(WindowRef form, const std::string& account, const std::string& password) {
    FillPasswordForm(form, account, password, true);
    Step("login-filled");
    ClickLogin(form);
  }

  // The login windows are gone from the screen once the hand-over ran.
  void ExpectLoginWindowsHidden() {
    EXPECT_TRUE(WaitForNoWindow(ClientWindow(lf::kClass), 10s));
    EXPECT_TRUE(WaitForNoWindow(ClientWindow(lf::kBackgroundClass), 10s));
  }
};

// A. First start; password login of zhangsan with "remember password" and "auto
// login"; course tree; a lesson played online, seeked and closed; the learned seconds
// at the school and the row's percentage; exit through the tray menu.
TEST_P(Journeys, A_FirstStartPasswordLoginLessonAndTrayExit) {
  // The exit comes through the tray icon's menu: the client runs with a notification area.
  ASSERT_TRUE(StartTray()) << "no private session bus for the tray";
  StartQalm();
  const WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form) << "no login form on the screen";
  Step("login-screen");
  ExpectStartupLines();

  PasswordLogin(form, "zhangsan", "Xuexi2026");
  const HandOver handOver = WaitForHandOver();
  ASSERT_NE(handOver, HandOver::Failed) << "the login did not reach the hand-over";
  EXPECT_TRUE(WaitForLine("登录成功，获取用户信息", 5s));
  ExpectLoginWindowsHidden();
  Step("after-login");
  // The password is remembered, but never in the clear.
  EXPECT_TRUE(std::filesystem::exists(Home().DataHome() + "/qalm/SqUserDB"));
  EXPECT_FALSE(AnyFileHolds(Home().DataHome(), "Xuexi2026"));
  EXPECT_FALSE(AnyFileHolds(Home().ConfigHome(), "Xuexi2026"));

  if (handOver == HandOver::NoMainWindow) {
    ExpectCleanEnd();
    GTEST_SKIP() << "course tree, online lesson, progress and the tray's exit " << kMainWindowPending
                 << ", the player window (src/player) and the tray menu";
  }
  Step("course-page");
  GTEST_SKIP() << "course tree, online lesson and tray exit: steps to be written on the merged main window";
}

// B. Restart with automatic login; a lesson and two handouts downloaded into a chosen
// folder; SIGKILL mid-download and restart; downloads restored and finished; offline
// playback and the handout viewer with the school stopped; files byte-identical.
TEST_P(Journeys, B_AutoLoginDownloadsKillRestoreOffline) {
  StartQalm();
  const WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form);
  PasswordLogin(form, "zhangsan", "Xuexi2026");
  ASSERT_NE(WaitForHandOver(), HandOver::Failed);
  ExpectCleanEnd();

  // Restart: no input at all, the remembered account logs in by itself.
  StartQalm();
  ASSERT_TRUE(WaitForLine("*************after gSpLoginBackDlg Create*************"));
  Step("restart");
  const HandOver handOver = WaitForHandOver();
  ASSERT_NE(handOver, HandOver::Failed) << "no automatic login after the restart";
  ExpectLoginWindowsHidden();
  Step("auto-login");
  if (handOver == HandOver::NoMainWindow) {
    ExpectCleanEnd();
    GTEST_SKIP() << "downloads, restore after SIGKILL and offline playback " << kMainWindowPending
                 << ", the download actions, the download windows and the handout viewer";
  }
  GTEST_SKIP() << "downloads and offline playback: steps to be written on the merged main window";
}

// C. SMS login of a codes-only account; wangwu's no-course page; the question bank
// page's buttons; nickname and avatar; logout; another account shows nothing of the first.
TEST_P(Journeys, C_SmsLoginNoCoursesQuestionBankProfileLogout) {
  StartQalm();
  const WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form);
  Click(form, lf::kSmsTab.x, lf::kSmsTab.y);
  const std::string mobile = "15000000000";
  ReplaceText(form, lf::kAccount, mobile);
  Step("sms-mode");
  Click(form, lf::kGetCode.x, lf::kGetCode.y);
  std::string code;
  for (int i = 0; i < 100 && code.size() != 6; ++i) {
    code = School().Admin("/admin/code?mobile=" + mobile);
    if (code.size() != 6) std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(code.size(), 6u) << "the school sent no code";
  ReplaceText(form, lf::kPassword, code);
  Step("sms-code");
  ClickLogin(form);
  const HandOver handOver = WaitForHandOver();
  ASSERT_NE(handOver, HandOver::Failed) << "the SMS login did not reach the hand-over";
  EXPECT_TRUE(WaitForLine(mobile, 5s));
  ExpectLoginWindowsHidden();
  if (handOver == HandOver::NoMainWindow) {
    ExpectCleanEnd();
    GTEST_SKIP() << "no-course page, question bank, profile and logout " << kMainWindowPending
                 << " and its personal panel";
  }
  GTEST_SKIP() << "no-course page, question bank, profile and logout: steps to be written on the merged main window";
}

// D. The login expires mid-session; a new class returns to the login screen with
// "登陆失效，重新登陆"; logging in again works; a second qalm brings back the hidden
// main window.
TEST_P(Journeys, D_ExpiredLoginAndSecondStart) {
  GTEST_SKIP() << "the whole journey happens in the main window: it " << kMainWindowPending
               << ", the tray icon and ReturnToLoginScreen called from MainDlg";
}

INSTANTIATE_TEST_SUITE_P(Passes, Journeys, ::testing::Values(Pass::Plain, Pass::Faults),
                         [](const ::testing::TestParamInfo<Pass>& p) {
                           return std::string(p.param == Pass::Plain ? "Plain" : "Faults");
                         });

}  // namespace
}  // namespace e2e
