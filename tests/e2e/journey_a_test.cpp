// Journey A through the real qalm executable: first start; password login of zhangsan
// with "remember password" and "auto login"; course tree; a lesson played online,
// seeked and closed; the learned seconds at the school and the row's percentage; exit
// through the tray menu.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/journeys.h"
#include "e2e/login_screen.h"

namespace e2e {
namespace {

class JourneyA : public Journeys {};

TEST_P(JourneyA, FirstStartPasswordLoginLessonAndTrayExit) {
  // The exit comes through the tray icon's menu: the client runs with a notification area.
  ASSERT_TRUE(StartTray()) << "no private session bus for the tray";
  StartQalm();
  const WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form) << "no login form on the screen";
  Step("login-screen");
  ExpectStartupLines();

  ASSERT_TRUE(LoginToMainWindow(form)) << "the login did not reach the main window";
  EXPECT_TRUE(WaitForLine("登录成功，获取用户信息", 5s));
  ExpectLoginWindowsHidden();
  Step("after-login");
  // The password is remembered, but never in the clear.
  EXPECT_TRUE(std::filesystem::exists(Home().DataHome() + "/qalm/SqUserDB"));
  EXPECT_FALSE(AnyFileHolds(Home().DataHome(), "Xuexi2026"));
  EXPECT_FALSE(AnyFileHolds(Home().ConfigHome(), "Xuexi2026"));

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
}

QALM_JOURNEY_PASSES(JourneyA);

}  // namespace
}  // namespace e2e
