// Journey A through the real qalm executable: first start; password login of zhangsan
// with "remember password" and "auto login"; course tree; a lesson played online,
// seeked and closed; the learned seconds at the school and the row's percentage; exit
// through the tray menu.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "e2e/journeys.h"
#include "e2e/login_screen.h"
#include "e2e/main_screen.h"
#include "e2e/player_screen.h"

namespace e2e {
namespace {

// What a rectangle of a window shows once it has stopped changing.
std::string SettledPixels(WindowRef window, Rect r) {
  std::string last = WindowPixels(window, r.x, r.y, r.width, r.height);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::string now = WindowPixels(window, r.x, r.y, r.width, r.height);
    if (now == last) break;
    last = std::move(now);
  }
  return last;
}

// Waits until a rectangle of a window shows something other than before.
bool WaitForChange(WindowRef window, Rect r, const std::string& before, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    const std::string now = WindowPixels(window, r.x, r.y, r.width, r.height);
    if (!now.empty() && now != before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// The field after "name:" in a log line ("PlayVideoOnLine classid:10101 vid:… duration:0").
std::string FieldOf(const std::string& line, const std::string& name) {
  const size_t at = line.find(name + ":");
  if (at == std::string::npos) return {};
  const size_t from = at + name.size() + 1;
  return line.substr(from, line.find(' ', from) - from);
}

class JourneyA : public Journeys {
 protected:
  // The newest main-thread line of the client that starts with prefix; empty when none.
  std::string LastLine(const std::string& prefix) {
    const std::vector<std::string> lines = Log().LinesOf(Qalm().Pid());
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return *it;
    return {};
  }

  // The learning progress the school keeps for zhangsan: "class|lesson|seconds" lines.
  std::string SchoolProgress() {
    return RunCommand("sqlite3 -readonly " + ShellQuote(School().DataDir() + "/school.db") +
                      " \"SELECT class_id || '|' || lesson_id || '|' || seconds FROM progress"
                      " WHERE username = 'zhangsan'\"");
  }
};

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

  // The first lesson of the class on the course page, played online from its row. The
  // list is wider than the page: its play column is reached by scrolling sideways.
  namespace mw = main_window;
  const WindowRef mainWindow = WaitForWindow(mw::kClass, 5s);
  ASSERT_TRUE(mainWindow);
  ASSERT_EQ(WindowGeometry(mainWindow).width, mw::kWidth);
  ASSERT_EQ(WindowGeometry(mainWindow).height, mw::kHeight);
  EXPECT_EQ(SchoolProgress(), "") << "zhangsan starts with nothing learned";
  Click(mainWindow, mw::kListScrollRight.x, mw::kListScrollRight.y);
  Step("lesson-list-scrolled");
  const std::string progressBefore = SettledPixels(mainWindow, mw::ProgressCell(0));
  ASSERT_FALSE(progressBefore.empty()) << "cannot read the screen";
  Click(mainWindow, mw::PlayButton(0).x, mw::PlayButton(0).y);
  ASSERT_TRUE(WaitForLine("使用在线播放", 10s)) << "the play button of the first row did not play";
  const std::string play = LastLine("PlayVideoOnLine classid:");
  const std::string classId = FieldOf(play, "classid");
  const std::string videoId = FieldOf(play, "vid");
  ASSERT_FALSE(classId.empty()) << play;
  ASSERT_FALSE(videoId.empty()) << play;

  // The player: its window with the title bar and the control bar over it.
  const WindowRef playerWindow = WaitForWindow(player::kClass, 30s);
  ASSERT_TRUE(playerWindow) << "no player window";
  const WindowRef titleBar = WaitForWindow(player::kTitleClass, 10s);
  const WindowRef controlBar = WaitForWindow(player::kControlClass, 10s);
  ASSERT_TRUE(titleBar);
  ASSERT_TRUE(controlBar);
  const Geometry playerBox = WindowGeometry(playerWindow);
  const Geometry titleBox = WindowGeometry(titleBar);
  const Geometry barBox = WindowGeometry(controlBar);
  EXPECT_EQ(titleBox.x, playerBox.x);
  EXPECT_EQ(titleBox.y, playerBox.y);
  EXPECT_EQ(titleBox.height, player::kTitleHeight);
  EXPECT_EQ(barBox.y + barBox.height, playerBox.y + playerBox.height);
  EXPECT_EQ(barBox.height, player::kControlHeight);

  // It plays: the first frame is shown and the time text moves on.
  ASSERT_TRUE(WaitForLine("首帧事件", 60s)) << "the lesson did not start playing";
  // The pass's dropped media connection went to the playlist (smaller than the cut):
  // the player meets one of its own, on the next segment it fetches, and plays on.
  if (GetParam() == Pass::Faults) {
    EXPECT_NE(School().Admin("/admin/fault?prefix=/vod/media/&kind=drop&count=1&value=4096"), "");
  }
  const std::string timeAtStart = SettledPixels(controlBar, player::kTimeText);
  EXPECT_TRUE(WaitForChange(controlBar, player::kTimeText, timeAtStart, 20s)) << "the time text stands still";
  // The lesson's length, from the control bar's "设置时间<seconds>" line.
  const std::string lengthLine = "设置时间";
  long long duration = 0;
  for (const std::string& line : Log().LinesOf(Qalm().Pid()))
    if (line.rfind(lengthLine, 0) == 0 && line.size() > lengthLine.size() &&
        std::isdigit(static_cast<unsigned char>(line[lengthLine.size()])))
      duration = std::atoll(line.c_str() + lengthLine.size());
  ASSERT_GT(duration, 10) << "no length of the lesson in the day log";

  // A press in the middle of the progress bar seeks there; the lesson plays on.
  const Point middle = player::ProgressAt(barBox.width, 0.5);
  Click(controlBar, middle.x, middle.y);
  const std::string timeAfterSeek = SettledPixels(controlBar, player::kTimeText);
  EXPECT_TRUE(WaitForChange(controlBar, player::kTimeText, timeAfterSeek, 20s)) << "no playing after the seek";
  Step("player");

  // Closed through its title bar: the position reached is reported to the school.
  const Point closeButton = player::CloseButton(titleBox.width);
  Click(titleBar, closeButton.x, closeButton.y);
  const std::string reportLine = "LocalMediaPlayerWnd：上报学习进度 ";
  ASSERT_TRUE(WaitForLine(reportLine, 20s)) << "no progress report on closing";
  const long long learned = std::atoll(LastLine(reportLine).c_str() + reportLine.size());
  EXPECT_GE(learned, duration / 2 - 5) << "the seek to the middle did not take";
  EXPECT_LT(learned, duration);
  EXPECT_TRUE(WaitForNoWindow(ClientWindow(player::kClass), 20s));
  EXPECT_TRUE(WaitForNoWindow(ClientWindow(player::kTitleClass), 5s));
  EXPECT_TRUE(WaitForNoWindow(ClientWindow(player::kControlClass), 5s));

  // The school holds the learned seconds, and the lesson's row shows the percentage.
  const std::string rowLine = "UpdateLessonProgress classid:" + classId + " vid:" + videoId +
                              " learned:" + std::to_string(learned) + " duration:" + std::to_string(duration) +
                              " " + std::to_string(learned * 100 / duration) + "%";
  EXPECT_TRUE(WaitForLine(rowLine, 20s)) << "the row does not show the progress: " << LastLine("UpdateLessonProgress");
  const std::string progress = SchoolProgress();
  EXPECT_EQ(progress.substr(0, classId.size() + 1), classId + "|") << progress;
  EXPECT_EQ(progress.substr(progress.rfind('|') + 1), std::to_string(learned) + "\n") << progress;
  EXPECT_NE(SettledPixels(mainWindow, mw::ProgressCell(0)), progressBefore) << "the row's progress text did not change";
  Step("lesson-learned");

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
