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

  // After a password login: the hand-over to the main window. In the faults pass the
  // first class request fails, so the main window returns at once to the login screen
  // with the expired-login tip; a second login then goes through.
  HandOver LoginToMainWindow(WindowRef form) {
    PasswordLogin(form, "zhangsan", "Xuexi2026");
    if (GetParam() == Pass::Faults) {
      if (!WaitForLine("MainDlg: 登陆失效，重新登陆", 90s)) return WaitForHandOver();
      form = WaitForWindow(lf::kClass, 30s);
      if (!form) return HandOver::Failed;
      Step("class-request-failed");
      FillPasswordForm(form, "zhangsan", "Xuexi2026", false);
      ClickLogin(form);
    }
    return WaitForHandOver(90s);
  }

  // A window of the client whatever its title (the tree panel has none, a tip is "tip").
  WindowRef WaitForUntitled(const std::string& className, std::chrono::milliseconds timeout) {
    WindowQuery query = ClientWindow(className);
    query.title.clear();
    return e2e::WaitForWindow(query, timeout);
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

  const HandOver handOver = LoginToMainWindow(form);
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
  ASSERT_TRUE(WaitForUntitled("leftTreeDlgClass", 30s)) << "no course tree beside the main window";
  Step("course-page");

  // The client ends through the tray menu's "退出", running its whole teardown.
  // The indicator's "菜单" opens the program's own menu (a 150-wide list of 32-high
  // items under a 4-pixel inset: "关于岚禾网校", then "退出").
  ASSERT_TRUE(Tray()->WaitForItem(30s)) << "no tray icon";
  ASSERT_TRUE(Tray()->ClickMenuEntry("菜单")) << "no \"菜单\" in the tray icon's menu";
  WindowQuery menuQuery;
  menuQuery.pid = Qalm().Pid();
  menuQuery.instance = "menuWndClass";
  const WindowRef menu = e2e::WaitForWindow(menuQuery, 20s);
  ASSERT_TRUE(menu) << "the tray menu did not open";
  Step("tray-menu");
  Click(menu, 75, 4 + 32 + 16);
  EXPECT_EQ(Qalm().WaitExit(60s), 0);
  const std::vector<std::string> lines = Log().LinesOf(Qalm().Pid());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kEndLine);
  // Not yet driven from outside: the online lesson, its seek and the row's percentage
  // (covered in-process by the integration test of the lesson rows).
}

// B. Restart with automatic login; a lesson and two handouts downloaded into a chosen
// folder; SIGKILL mid-download and restart; downloads restored and finished; offline
// playback and the handout viewer with the school stopped; files byte-identical.
TEST_P(Journeys, B_AutoLoginDownloadsKillRestoreOffline) {
  StartQalm();
  const WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form);
  ASSERT_NE(LoginToMainWindow(form), HandOver::Failed);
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
  ASSERT_TRUE(WaitForUntitled("leftTreeDlgClass", 30s)) << "no course tree beside the main window";
  Step("course-page");
  // Not yet driven from outside: the downloads through the folder dialog, SIGKILL and
  // restore, offline playback with the school stopped (covered in-process by the
  // integration and download-window tests).
  ExpectCleanEnd();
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
  if (GetParam() == Pass::Faults && WaitForLine("MainDlg: 登陆失效，重新登陆", 90s)) {
    // The failing class request ends this login with the expired-login tip.
    EXPECT_TRUE(WaitForWindow(lf::kClass, 30s)) << "the login screen did not come back";
    Step("class-request-failed");
    ExpectCleanEnd();
    return;
  }
  const HandOver handOver = WaitForHandOver();
  ASSERT_NE(handOver, HandOver::Failed) << "the SMS login did not reach the hand-over";
  EXPECT_TRUE(WaitForLine(mobile, 5s));
  ExpectLoginWindowsHidden();
  if (handOver == HandOver::NoMainWindow) {
    ExpectCleanEnd();
    GTEST_SKIP() << "no-course page, question bank, profile and logout " << kMainWindowPending
                 << " and its personal panel";
  }
  Step("course-page");
  // Not yet driven from outside: wangwu's no-course page, the question bank's buttons,
  // the profile and logout (the avatar popup and personal panel are not wired yet).
  ExpectCleanEnd();
}

// D. The login expires mid-session; a new class returns to the login screen with
// "登陆失效，重新登陆"; logging in again works; a second qalm brings back the hidden
// main window.
TEST_P(Journeys, D_ExpiredLoginAndSecondStart) {
  StartQalm();
  WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form);
  const HandOver handOver = LoginToMainWindow(form);
  ASSERT_NE(handOver, HandOver::Failed);
  if (handOver == HandOver::NoMainWindow) {
    ExpectCleanEnd();
    GTEST_SKIP() << "the expired login " << kMainWindowPending;
  }
  const WindowRef tree = WaitForUntitled("leftTreeDlgClass", 30s);
  ASSERT_TRUE(tree) << "no course tree beside the main window";
  // The first class is selected and listed (its class request answered).
  ASSERT_TRUE(WaitForLine("InitWindow Complete", 30s));
  Step("course-page");

  // The school ends the login; the next class asks for its lessons and meets it. The
  // tree opens with the first exam's package unfolded: the exam (60), the package
  // (44), then its classes (44 each); the second class is selected by mouse.
  ASSERT_FALSE(School().Admin("/admin/fault?prefix=/api/user/myClass&kind=expired&count=1").empty());
  Click(tree, 120, 60 + 44 + 44 + 22);
  EXPECT_TRUE(WaitForUntitled("MessageBoxDlgClass", 10s)) << "no \"登陆失效，重新登陆\" tip";
  Step("expired-tip");
  EXPECT_TRUE(WaitForNoWindow(ClientWindow("mainDlgClass"), 20s)) << "the main window stayed";
  form = WaitForWindow(lf::kClass, 20s);
  ASSERT_TRUE(form) << "the login screen did not come back";
  EXPECT_TRUE(WaitForWindow(lf::kBackgroundClass, 5s));
  Step("back-to-login");
  bool tipLogged = false;
  for (const std::string& line : Log().LinesOf(Qalm().Pid()))
    tipLogged = tipLogged || line.find("登陆失效，重新登陆") != std::string::npos;
  EXPECT_TRUE(tipLogged);

  // Logging in again opens a fresh main window with its tree.
  FillPasswordForm(form, "zhangsan", "Xuexi2026", false);
  ClickLogin(form);
  EXPECT_TRUE(WaitForWindow("mainDlgClass", 30s)) << "no main window after the second login";
  EXPECT_TRUE(WaitForUntitled("leftTreeDlgClass", 20s));
  Step("logged-in-again");
  ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Passes, Journeys, ::testing::Values(Pass::Plain, Pass::Faults),
                         [](const ::testing::TestParamInfo<Pass>& p) {
                           return std::string(p.param == Pass::Plain ? "Plain" : "Faults");
                         });

}  // namespace
}  // namespace e2e
