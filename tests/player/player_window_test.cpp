// The player window with its title and control bars, as real windows against the demo
// school's VOD service: opening orders, playback controls, bar placement, dragging,
// maximise and restore, the progress report on close and the bad-input cases.
// Screenshots go to the build folder's "screenshots".
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/player_test_env.h"
#include "api/account_replies.h"
#include "api/course_replies.h"
#include "dui/button.h"
#include "dui/combo.h"
#include "dui/label.h"
#include "dui/paint_manager.h"
#include "dui/slider.h"
#include "gui_input.h"
#include "player/background_work.h"
#include "player/lesson_progress.h"
#include "player/local_media_player_wnd.h"
#include "player/open_player.h"
#include "player/player_window_messages.h"
#include "shell/log.h"
#include "shell/text.h"
#include "win/window.h"

namespace {

using namespace vodtest;
using namespace std::chrono_literals;
using guitest::WaitFor;

// The demo school's class used both to open lessons and in every expected progress report.
const std::string kClassId = "10101";

// learned becomes learned_duration. The close test shows the player resuming from it: a report of
// about 42 reopens at 40 s or later.
LessonInfo TenMinuteLesson(const std::string& learned = "0") {
  LessonInfo l;
  l.id = "10101002";
  l.name = "第2讲 建设工程经济导学（2）";
  l.duration = "600";
  l.video = kLesson10Min;
  l.learned_duration = learned;
  return l;
}

// One call of the lesson progress listener.
struct Reported {
  std::string classId, vid;
  long long learned;
};

class PlayerWindowTest : public ::testing::Test {
 protected:
  // ASSERTs stop the suite if the environment, the GUI or the demo login fails. The listener
  // lambda captures nothing, so it appends each report to the static reported_.
  static void SetUpTestSuite() {
    logPath_ = StartPlayerTestEnvironment();
    ASSERT_FALSE(logPath_.empty());
    WriteApplicationFile(Server().BaseUrl());
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(win::InitGui(&argc, &argv));
    dui::CPaintManagerUI::SetResourcePath(QALM_BINARY_DIR "/src/skin");
    ASSERT_EQ(ParseLoginUsrName("zhangsan", "Xuexi2026"), "登录成功");
    SetLessonProgressListener([](const std::string& classId, const std::string& vid, long long learned) {
      reported_.push_back({classId, vid, learned});
    });
  }
  // Clears the listener, so no later report lands in reported_ after the suite.
  static void TearDownTestSuite() {
    SetLessonProgressListener({});
    CloseLogFile();
  }
  // Each test starts with no reports, a fresh log offset and none of the server faults an earlier
  // test left behind.
  void SetUp() override {
    reported_.clear();
    logStart_ = LogText().size();
    Server().Admin("/admin/clear");
  }
  // Windows still open are closed by system command, which reports no progress. Each must then be
  // gone, and no player may still be in release, within 30 s.
  void TearDown() override {
    for (win::HWND h : opened_)
      if (win::IsWindow(h)) win::PostMessage(h, win::WM_SYSCOMMAND, win::SC_CLOSE);
    for (win::HWND h : opened_) EXPECT_TRUE(WaitFor([&] { return !win::IsWindow(h); }, 30s));
    // Every wrapper is gone, so every player thread has been joined.
    EXPECT_TRUE(WaitFor([] { return PlayersBeingReleased() == 0; }, 30s));
  }

  // Only windows that opened are recorded for TearDown.
  LocalMediaPlayerWnd* Open(const LessonInfo& lesson) {
    LocalMediaPlayerWnd* wnd = OpenOnlinePlayer(kClassId, lesson);
    if (wnd) opened_.push_back(wnd->GetHWND());
    return wnd;
  }
  static dui::CButtonUI* PlayButton(LocalMediaPlayerWnd* w) {
    return w->GetControlBar()->GetPaintManager().FindControlAs<dui::CButtonUI>("playbtn");
  }
  static dui::CButtonUI* MaxButton(LocalMediaPlayerWnd* w) {
    return w->GetTitleBar()->GetPaintManager().FindControlAs<dui::CButtonUI>("maxbtn");
  }
  template <class T>
  static T* Bar(dui::WindowImplBase* bar, const char* name) {
    return bar->GetPaintManager().FindControlAs<T>(name);
  }
  // Playing: the first frame was shown and the control bar shows the pause picture.
  static bool WaitPlaying(LocalMediaPlayerWnd* w) {
    // Both the pause picture and an enabled button are required, for up to 30 s.
    return WaitFor([&] { return PlayButton(w)->GetForeImage().file == "icon_pause.png" && PlayButton(w)->IsEnabled(); },
                   30s);
  }
  // A negative dx or dy aims at the control's centre on that axis; otherwise the point lies that
  // many pixels from its left or top edge. The point is converted to screen coordinates through
  // the bar's own window.
  static win::POINT ScreenPoint(dui::WindowImplBase* bar, const dui::CControlUI* c, int dx = -1, int dy = -1) {
    const win::RECT& r = c->GetPos();
    win::POINT p{dx < 0 ? (r.left + r.right) / 2 : r.left + dx, dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy};
    win::ClientToScreen(bar->GetHWND(), &p);
    return p;
  }
  static void ClickOn(dui::WindowImplBase* bar, const char* name) {
    win::POINT p = ScreenPoint(bar, bar->GetPaintManager().FindControl(name));
    guitest::Click(p.x, p.y);
  }
  static win::RECT RectOf(win::HWND h) {
    win::RECT r{};
    win::GetWindowRect(h, &r);
    return r;
  }
  // Title bar across the top, control bar across the bottom, both the player's width.
  static void ExpectBarsPlaced(LocalMediaPlayerWnd* w) {
    // Placement must match to the pixel, with a title bar 102 px high and a control bar 60 px
    // high.
    const win::RECT p = RectOf(w->GetHWND());
    const win::RECT t = RectOf(w->GetTitleBar()->GetHWND());
    const win::RECT c = RectOf(w->GetControlBar()->GetHWND());
    EXPECT_EQ(t.left, p.left);
    EXPECT_EQ(t.top, p.top);
    EXPECT_EQ(t.right, p.right);
    EXPECT_EQ(t.bottom - t.top, 102);
    EXPECT_EQ(c.left, p.left);
    EXPECT_EQ(c.bottom, p.bottom);
    EXPECT_EQ(c.right, p.right);
    EXPECT_EQ(c.bottom - c.top, 60);
  }
  // The screen area of the player window, bars included.
  static void Screenshot(LocalMediaPlayerWnd* w, const std::string& name) {
    // The 400 ms settle lets the bars paint first. The capture is taken from the root window at
    // the player's screen rectangle, so anything lying over it is captured too.
    guitest::Settle(400ms);
    const win::RECT r = RectOf(w->GetHWND());
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.left, r.top, r.right - r.left,
                                               r.bottom - r.top);
    ASSERT_NE(pb, nullptr);
    guitest::SavePng(pb, name);
    g_object_unref(pb);
  }
  static bool WaitClosed(win::HWND h, std::chrono::milliseconds t = 20s) {
    return WaitFor([&] { return !win::IsWindow(h); }, t);
  }
  // learned_duration of the ten-minute lesson as the school now returns it in myClass.
  static std::string ServerLearned() {
    ClassDetail detail;
    // "?" never equals a number, so a failed query makes the comparisons fail visibly.
    if (!ParseMyCourseList(kClassId, detail)) return "?";
    for (const auto& l : detail.lessons)
      if (l.id == "10101002") return l.learned_duration;
    return "?";
  }
  std::string NewLog() const { return LogText().substr(logStart_); }
  // Skips the first two bytes of the log file, then builds each UTF-16 unit low byte first; an odd
  // trailing byte is dropped.
  static std::string LogText() {
    std::ifstream in(logPath_, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string raw = bytes.str();
    std::u16string units;
    for (size_t i = 2; i + 1 < raw.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                            (static_cast<unsigned char>(raw[i + 1]) << 8)));
    return Utf16ToUtf8(units);
  }
  bool LogHas(const std::string& text) const { return NewLog().find(text) != std::string::npos; }

  static std::string logPath_;
  static std::vector<Reported> reported_;
  std::vector<win::HWND> opened_;
  size_t logStart_ = 0;
};

std::string PlayerWindowTest::logPath_;
std::vector<Reported> PlayerWindowTest::reported_;

// Per these cases, each value is shown as mm:ss below one hour and as hh:mm:ss from one hour on,
// independently of the other. Hours are not capped at two digits (100:00:00), and milliseconds are
// cut off (999 gives 00:00).
TEST(PlayerTimeText, ClockTextOfPositionAndDuration) {
  struct Case {
    int64_t positionMs, durationMs;
    const char* text;
  } cases[] = {
      {75000, 2700000, "01:15/45:00"},       {3725000, 3725999, "01:02:05/01:02:05"},
      {3599000, 3600000, "59:59/01:00:00"},  {36000000, 36000000, "10:00:00/10:00:00"},
      {0, 0, "00:00/00:00"},                 {999, 360000000, "00:00/100:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalMediaPlayerControlWnd::TimeText(c.positionMs, c.durationMs), c.text);
}

TEST_F(PlayerWindowTest, OnlineLessonPlaysAndTheControlBarDrivesThePlayer) {
  LocalMediaPlayerWnd* w = Open(TenMinuteLesson());
  ASSERT_NE(w, nullptr);
  ExpectBarsPlaced(w);
  EXPECT_EQ(win::FindWindow("localMediaPlayerWndClass", "岚禾网校"), w->GetHWND());
  // Before the first frame the button shows the play picture.
  EXPECT_EQ(PlayButton(w)->GetForeImage().file, "icon_play.jpg");
  ASSERT_TRUE(WaitPlaying(w)) << NewLog();
  EXPECT_FALSE(w->GetPlayAuth().empty());
  EXPECT_EQ(Bar<dui::CLabelUI>(w->GetTitleBar(), "lbVideoTitle")->GetText(), "第2讲 建设工程经济导学（2）");
  EXPECT_FALSE(Bar<dui::CControlUI>(w->GetControlBar(), "Volume")->IsVisible());
  vod::Player* player = w->GetPlayer()->GetPlayer();
  auto* slider = Bar<dui::CSliderUI>(w->GetControlBar(), "PlayProgress");
  // The slider's range is the lesson length in seconds, 600.
  EXPECT_EQ(slider->GetMaxValue(), 600);
  auto* time = Bar<dui::CLabelUI>(w->GetControlBar(), "timelbl");
  // The time label should show a position under ten seconds of the ten-minute length.
  EXPECT_TRUE(WaitFor([&] { return std::regex_match(time->GetText(), std::regex(R"(00:0\d/10:00)")); }))
      << time->GetText();
  Screenshot(w, "player_playing");

  // The third speed item plays at 1.25.
  ClickOn(w->GetControlBar(), "playspeed");
  auto* speed = Bar<dui::CComboUI>(w->GetControlBar(), "playspeed");
  ASSERT_TRUE(WaitFor([&] { return speed->IsDropDownOpen(); }));
  win::RECT drop = RectOf(speed->GetDropDownWindow());
  // Items are 26 px high below a 1 px edge. Adding 13 aims at the middle of the third item (index
  // 2), and x + 20 keeps the click inside the list.
  guitest::Click(drop.left + 20, drop.top + 1 + 26 * 2 + 13);
  // Comparing floats exactly works here because 1.25 is exactly representable.
  ASSERT_TRUE(WaitFor([&] { return player->GetSpeed() == 1.25f; })) << speed->GetCurSel();
  EXPECT_EQ(speed->GetCurSel(), 2);

  // A click at 90 s of the slider seeks there with a key-frame seek on release.
  const win::RECT& sr = slider->GetPos();
  // The track is inset 7 px on each side, so 90 s of 600 lies 15% along the span; a 500 px span
  // puts it 75 px from the left.
  const int left = sr.left + 7, span = (sr.right - 7) - left;
  win::POINT at{left + static_cast<int>(std::lround(span * 90.0 / 600.0)), (sr.top + sr.bottom) / 2};
  win::ClientToScreen(w->GetControlBar()->GetHWND(), &at);
  guitest::Click(at.x, at.y);
  ASSERT_TRUE(WaitFor([&] { return slider->GetValue() == 90; })) << slider->GetValue();
  // A key-frame seek may land a little after the target, hence the window of 90 to 93 s.
  EXPECT_TRUE(WaitFor([&] { return player->GetCurrentPosition() >= 90000 && player->GetCurrentPosition() < 93000; },
                      10s))
      << player->GetCurrentPosition();

  // The play button pauses and plays again, swapping its picture.
  ClickOn(w->GetControlBar(), "playbtn");
  EXPECT_TRUE(WaitFor([&] { return player->IsPaused(); }));
  EXPECT_EQ(PlayButton(w)->GetForeImage().file, "icon_play.jpg");
  // The static flag shared by the control bars reads false after a pause.
  EXPECT_FALSE(LocalMediaPlayerControlWnd::PlayButtonPlaying());
  Screenshot(w, "player_paused");
  ClickOn(w->GetControlBar(), "playbtn");
  EXPECT_TRUE(WaitFor([&] { return !player->IsPaused(); }));
  EXPECT_EQ(PlayButton(w)->GetForeImage().file, "icon_pause.png");

  std::string log = NewLog();
  size_t at2 = 0;
  // Each step is searched from the previous match, so the order in which the windows and the
  // player were created is enforced.
  for (const char* step : {"LocalMediaPlayerWnd：开始播放在线视频", "打开VideoTitleDlg", "VideoTitleDlg：初始化",
                           "打开LocalMediaPlayerControlDlg", "LocalMediaPlayerControlWnd：初始化",
                           "LocalMediaPlayerControlWnd：移动窗口", "创建AliPlayer", "LocalMediaPlayerWnd:设置播放键",
                           "LocalMediaPlayerControlWnd:设置播放键", "首帧事件"}) {
    size_t found = log.find(step, at2);
    ASSERT_NE(found, std::string::npos) << step << " missing or out of order in\n" << log;
    at2 = found;
  }
  // These lines only need to occur; their order is not checked.
  for (const char* line : {"设置时间600", "设置时间轴", "设置时间轴当前值"}) EXPECT_TRUE(LogHas(line)) << line;
}

TEST_F(PlayerWindowTest, SpaceKeyStartsThenPausesWithItsOwnFlag) {
  LocalMediaPlayerWnd* w = Open(TenMinuteLesson());
  ASSERT_TRUE(WaitPlaying(w));
  vod::Player* player = w->GetPlayer()->GetPlayer();
  const bool buttonFlag = LocalMediaPlayerControlWnd::PlayButtonPlaying();
  win::SetForegroundWindow(w->GetHWND());
  guitest::Settle();
  guitest::PressKey("space");  // starts: nothing changes while it already plays
  guitest::Settle(400ms);
  EXPECT_FALSE(player->IsPaused());
  guitest::PressKey("space");
  EXPECT_TRUE(WaitFor([&] { return player->IsPaused(); }));
  // The space key paused the player, yet the button keeps the pause picture and the shared button
  // flag is unchanged.
  EXPECT_EQ(PlayButton(w)->GetForeImage().file, "icon_pause.png");
  EXPECT_EQ(LocalMediaPlayerControlWnd::PlayButtonPlaying(), buttonFlag);
}

TEST_F(PlayerWindowTest, PlayButtonFlagIsSharedAcrossWindows) {
  LocalMediaPlayerWnd* first = Open(TenMinuteLesson());
  ASSERT_TRUE(WaitPlaying(first));
  // Brings the shared flag to playing first, whatever an earlier test left in it.
  if (!LocalMediaPlayerControlWnd::PlayButtonPlaying()) ClickOn(first->GetControlBar(), "playbtn");
  ASSERT_TRUE(LocalMediaPlayerControlWnd::PlayButtonPlaying());
  ClickOn(first->GetControlBar(), "playbtn");  // the user pauses
  ASSERT_TRUE(WaitFor([&] { return !LocalMediaPlayerControlWnd::PlayButtonPlaying(); }));
  // A second window opened while the first is still there plays as well.
  LocalMediaPlayerWnd* second = Open(TenMinuteLesson());
  ASSERT_TRUE(WaitPlaying(second));
  win::HWND firstHwnd = first->GetHWND();
  win::PostMessage(firstHwnd, win::WM_SYSCOMMAND, win::SC_CLOSE);
  ASSERT_TRUE(WaitClosed(firstHwnd));
  // The first click in the next window issues start and shows the pause picture.
  vod::Player* player = second->GetPlayer()->GetPlayer();
  // Pausing the player directly leaves the flag false from the first window's pause, so the click
  // must start playback and not pause it.
  player->Pause();
  ASSERT_TRUE(WaitFor([&] { return player->IsPaused(); }));
  ClickOn(second->GetControlBar(), "playbtn");
  EXPECT_TRUE(WaitFor([&] { return !player->IsPaused(); }));
  EXPECT_TRUE(LocalMediaPlayerControlWnd::PlayButtonPlaying());
  EXPECT_EQ(PlayButton(second)->GetForeImage().file, "icon_pause.png");
}

TEST_F(PlayerWindowTest, MaximiseAndRestoreSwapTheButtonAndKeepTheBarsAcross) {
  LocalMediaPlayerWnd* w = Open(TenMinuteLesson());
  ASSERT_TRUE(WaitPlaying(w));
  const win::RECT normal = RectOf(w->GetHWND());
  // Counts the control bar's placement lines in this test's log, to prove that maximising placed
  // the bar again.
  auto placements = [&] {
    size_t n = 0;
    const std::string log = NewLog();
    for (size_t at = log.find("LocalMediaPlayerControlWnd：移动窗口"); at != std::string::npos;
         at = log.find("LocalMediaPlayerControlWnd：移动窗口", at + 1))
      ++n;
    return n;
  };
  const size_t placedBefore = placements();
  ClickOn(w->GetTitleBar(), "maxbtn");
  ASSERT_TRUE(WaitFor([&] { return win::IsZoomed(w->GetHWND()); }));
  guitest::Settle();
  // While maximised, the button shows the restore picture and tooltip, and MaximiseNext is false.
  EXPECT_EQ(MaxButton(w)->GetNormalImage().file, "icon_restore_white.png");
  EXPECT_EQ(MaxButton(w)->GetToolTip(), "向下还原");
  EXPECT_FALSE(w->GetTitleBar()->MaximiseNext());
  win::RECT area{};
  win::GetWorkArea(w->GetHWND(), &area);
  // Maximised, the player spans the full work area width.
  EXPECT_EQ(RectOf(w->GetHWND()).right - RectOf(w->GetHWND()).left, area.right - area.left);
  ExpectBarsPlaced(w);
  EXPECT_FALSE(w->GetPlayer()->GetPlayer()->IsPaused());
  EXPECT_GT(placements(), placedBefore);
  Screenshot(w, "player_maximised");
  // At the bottom of the screen the speed list opens upwards and stays on the screen.
  ClickOn(w->GetControlBar(), "playspeed");
  auto* speed = Bar<dui::CComboUI>(w->GetControlBar(), "playspeed");
  ASSERT_TRUE(WaitFor([&] { return speed->IsDropDownOpen(); }));
  // The list must lie wholly inside the work area.
  const win::RECT drop = RectOf(speed->GetDropDownWindow());
  EXPECT_GE(drop.top, area.top);
  EXPECT_LE(drop.bottom, area.bottom);
  Screenshot(w, "player_maximised_speed_list");
  // The fifth item (index 4) selects speed 2.0.
  guitest::Click(drop.left + 20, drop.top + 1 + 26 * 4 + 13);
  EXPECT_TRUE(WaitFor([&] { return w->GetPlayer()->GetPlayer()->GetSpeed() == 2.0f; }));

  ClickOn(w->GetTitleBar(), "maxbtn");
  ASSERT_TRUE(WaitFor([&] { return !win::IsZoomed(w->GetHWND()); }));
  guitest::Settle();
  EXPECT_EQ(MaxButton(w)->GetNormalImage().file, "icon_max_white.png");
  EXPECT_EQ(MaxButton(w)->GetToolTip(), "最大化");
  EXPECT_TRUE(w->GetTitleBar()->MaximiseNext());
  const win::RECT back = RectOf(w->GetHWND());
  // Restoring returns the player to its earlier width and left edge.
  EXPECT_EQ(back.right - back.left, normal.right - normal.left);
  EXPECT_EQ(back.left, normal.left);
  ExpectBarsPlaced(w);
  EXPECT_FALSE(w->GetPlayer()->GetPlayer()->IsPaused());

  // Minimise takes the bars along; restoring brings all three back in place.
  ClickOn(w->GetTitleBar(), "minbtn");
  ASSERT_TRUE(WaitFor([&] { return win::IsIconic(w->GetHWND()); }));
  // Minimising hides the control bar along with the player.
  EXPECT_FALSE(win::IsWindowVisible(w->GetControlBar()->GetHWND()));
  win::ShowWindow(w->GetHWND(), win::SW_RESTORE);
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(w->GetControlBar()->GetHWND()); }));
  ExpectBarsPlaced(w);
  EXPECT_FALSE(w->GetPlayer()->GetPlayer()->IsPaused());
}

TEST_F(PlayerWindowTest, TitleBarDragMovesThePlayerAndTheControlBarDoesNot) {
  LocalMediaPlayerWnd* w = Open(TenMinuteLesson());
  ASSERT_TRUE(WaitPlaying(w));
  const win::RECT before = RectOf(w->GetHWND());
  // Grab the title bar on its lesson name, away from the buttons.
  win::POINT from = ScreenPoint(w->GetTitleBar(), Bar<dui::CControlUI>(w->GetTitleBar(), "lbVideoTitle"), 60);
  guitest::MoveTo(from.x, from.y);
  guitest::PressButton(1);
  // Eight steps of (-10, -6) add up to a move of -80 and -48, which the checks below expect.
  for (int i = 1; i <= 8; ++i) {
    guitest::MoveTo(from.x - 10 * i, from.y - 6 * i);
    guitest::Settle(30ms);
  }
  guitest::ReleaseButton(1);
  // The test waits on the left edge first; the top is checked once the move has settled.
  ASSERT_TRUE(WaitFor([&] { return RectOf(w->GetHWND()).left == before.left - 80; }))
      << RectOf(w->GetHWND()).left << " from " << before.left;
  guitest::Settle();
  EXPECT_EQ(RectOf(w->GetHWND()).top, before.top - 48);
  ExpectBarsPlaced(w);

  // The control bar does not drag anything.
  const win::RECT moved = RectOf(w->GetHWND());
  win::POINT on = ScreenPoint(w->GetControlBar(), Bar<dui::CControlUI>(w->GetControlBar(), "timelbl"));
  guitest::MoveTo(on.x, on.y);
  guitest::PressButton(1);
  // Five diagonal steps from the time label must leave the player where it was.
  for (int i = 1; i <= 5; ++i) {
    guitest::MoveTo(on.x + 12 * i, on.y - 12 * i);
    guitest::Settle(30ms);
  }
  guitest::ReleaseButton(1);
  guitest::Settle(300ms);
  EXPECT_EQ(RectOf(w->GetHWND()).left, moved.left);
  EXPECT_EQ(RectOf(w->GetHWND()).top, moved.top);
  ExpectBarsPlaced(w);
}

TEST_F(PlayerWindowTest, CloseThroughTheTitleBarReportsTheProgress) {
  LocalMediaPlayerWnd* w = Open(TenMinuteLesson());
  ASSERT_TRUE(WaitPlaying(w));
  vod::Player* player = w->GetPlayer()->GetPlayer();
  // A 42 s seek, so the report has a known lower bound.
  player->SeekTo(42000, vod::kSeekInaccurate);
  ASSERT_TRUE(WaitFor([&] { return player->GetCurrentPosition() >= 42000; }, 10s));
  win::HWND hwnd = w->GetHWND();
  ClickOn(w->GetTitleBar(), "closebtn");
  ASSERT_TRUE(WaitClosed(hwnd));
  // A close through the title bar reports exactly once. The learned value is in seconds, and 42 to
  // 45 allows for play between the seek and the close.
  ASSERT_EQ(reported_.size(), 1u) << NewLog();
  EXPECT_EQ(reported_[0].classId, kClassId);
  EXPECT_EQ(reported_[0].vid, kLesson10Min);
  EXPECT_GE(reported_[0].learned, 42);
  EXPECT_LE(reported_[0].learned, 45);
  // The school must now store exactly the value reported.
  EXPECT_EQ(ServerLearned(), std::to_string(reported_[0].learned));

  // Closing through the system command reports nothing.
  reported_.clear();
  // Reopening with the stored value resumes from it.
  w = Open(TenMinuteLesson(ServerLearned()));
  ASSERT_TRUE(WaitPlaying(w));
  // The first frame resumed where the report left off.
  EXPECT_GE(w->GetPlayer()->GetPlayer()->GetCurrentPosition(), 40000);
  w->GetPlayer()->GetPlayer()->SeekTo(120000, vod::kSeekInaccurate);
  hwnd = w->GetHWND();
  // The stored value before the system-command close must still be there after it.
  const std::string before = ServerLearned();
  win::PostMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE);
  ASSERT_TRUE(WaitClosed(hwnd));
  guitest::Settle(300ms);
  EXPECT_TRUE(reported_.empty());
  EXPECT_EQ(ServerLearned(), before);
}

TEST_F(PlayerWindowTest, FailedReportStillClosesAndLeavesTheProgressAlone) {
  // Each fault hits only the next learnProgress request (count=1). In every case the window must
  // still close and report nothing; the failure log line is checked once, after all four.
  for (const char* kind : {"500", "nonjson", "drop", "expired"}) {
    SCOPED_TRACE(kind);
    reported_.clear();
    LocalMediaPlayerWnd* w = Open(TenMinuteLesson());
    ASSERT_TRUE(WaitPlaying(w));
    Server().Admin(std::string("/admin/fault?prefix=/api/user/learnProgress&count=1&value=0&kind=") + kind);
    win::HWND hwnd = w->GetHWND();
    ClickOn(w->GetTitleBar(), "closebtn");
    EXPECT_TRUE(WaitClosed(hwnd));
    guitest::Settle(200ms);
    EXPECT_TRUE(reported_.empty());
  }
  EXPECT_TRUE(LogHas("上报学习进度失败"));
}

TEST_F(PlayerWindowTest, ASlowReportDoesNotHoldTheWindowAndStillArrives) {
  LocalMediaPlayerWnd* w = Open(TenMinuteLesson());
  ASSERT_TRUE(WaitPlaying(w));
  // The report is delayed 8 s. The window must close within 6 s, and the late report must still
  // reach the listener within 20 s after that.
  Server().Admin("/admin/fault?prefix=/api/user/learnProgress&kind=delay&count=1&value=8000");
  win::HWND hwnd = w->GetHWND();
  ClickOn(w->GetTitleBar(), "closebtn");
  // The window closes after its bounded wait, long before the server answers.
  ASSERT_TRUE(WaitClosed(hwnd, 6s));
  EXPECT_TRUE(reported_.empty());
  EXPECT_TRUE(LogHas("上报学习进度未在时限内完成"));
  // The late success still reaches the main window's listener.
  EXPECT_TRUE(WaitFor([&] { return reported_.size() == 1; }, 20s));
}

// Play info is delayed 6 s. The wrapper exists within 10 s while the play button stays disabled.
// The close hides the window within 4 s but leaves it existing until the player has stopped, at
// most 30 s later. Nothing is reported, and the stored progress is unchanged.
TEST_F(PlayerWindowTest, ClosingWhilePreparingNeitherHangsNorReports) {
  const std::string learned = ServerLearned();
  // The VOD service answers the play info only after a long while.
  Server().Admin("/admin/fault?prefix=/vod/cn-shanghai/playInfo&kind=delay&count=1&value=6000");
  LocalMediaPlayerWnd* w = Open(TenMinuteLesson("30"));
  ASSERT_TRUE(WaitFor([&] { return w->GetPlayer() != nullptr; }, 10s));
  win::HWND hwnd = w->GetHWND();
  guitest::Settle(300ms);
  EXPECT_FALSE(PlayButton(w)->IsEnabled());
  ClickOn(w->GetTitleBar(), "closebtn");
  // Out of sight while the player still waits for the service; gone once it stopped.
  ASSERT_TRUE(WaitFor([&] { return !win::IsWindowVisible(hwnd); }, 4s));
  EXPECT_TRUE(win::IsWindow(hwnd));
  ASSERT_TRUE(WaitClosed(hwnd, 30s));
  EXPECT_TRUE(reported_.empty());
  EXPECT_TRUE(LogHas("不上报学习进度"));
  EXPECT_EQ(ServerLearned(), learned);
}

// One case makes the play auth request fail with a 500, the other uses a video id the service does
// not know. Both must log an error, keep the button disabled with the play picture, close, and
// report nothing.
TEST_F(PlayerWindowTest, RefusedOrUnknownVideoKeepsThePlayButtonDisabledAndCloses) {
  struct Case {
    const char* name;
    std::string fault;
    std::string vid;
  } cases[] = {
      {"play auth refused", "/admin/fault?prefix=/api/Apibook/playAuth&kind=500&count=1&value=0", kLesson10Min},
      {"unknown video", "", "00000000000000000000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log offset is reset per case, so an earlier case's error line cannot satisfy the wait.
    logStart_ = LogText().size();
    if (!c.fault.empty()) Server().Admin(c.fault);
    LessonInfo lesson = TenMinuteLesson();
    lesson.video = c.vid;
    LocalMediaPlayerWnd* w = Open(lesson);
    ASSERT_TRUE(WaitFor([&] { return LogHas("ErrorMessage:"); }, 20s)) << NewLog();
    guitest::Settle(300ms);
    EXPECT_FALSE(PlayButton(w)->IsEnabled());
    EXPECT_EQ(PlayButton(w)->GetForeImage().file, "icon_play.jpg");
    win::HWND hwnd = w->GetHWND();
    ClickOn(w->GetTitleBar(), "closebtn");
    EXPECT_TRUE(WaitClosed(hwnd));
    EXPECT_TRUE(reported_.empty());
  }
}

TEST_F(PlayerWindowTest, DownloadedLessonPlaysAndBrokenPlaylistsDoNotCrash) {
  TempDir dir;
  const std::string playlist = DownloadLesson(kLesson1Min, dir.path());
  ASSERT_FALSE(playlist.empty());

  // The downloaded lesson plays through the local variant, which logs no creation line of the
  // online path.
  LocalMediaPlayerWnd* w = OpenLocalPlayer(playlist, kClassId, kLesson1Min, "第3讲", "10102003", "");
  ASSERT_NE(w, nullptr);
  opened_.push_back(w->GetHWND());
  ExpectBarsPlaced(w);
  ASSERT_TRUE(WaitPlaying(w)) << NewLog();
  EXPECT_TRUE(LogHas("LocalMediaPlayerWnd：开始播离线线视频"));
  EXPECT_FALSE(LogHas("创建AliPlayer"));

  // The program's end stops a player still playing and closes its window.
  const win::HWND playing = w->GetHWND();
  // CloseAll hides the window at once and destroys it later. Once it is gone, no player is still
  // being released.
  LocalMediaPlayerWnd::CloseAll();
  EXPECT_FALSE(win::IsWindowVisible(playing));
  EXPECT_TRUE(WaitClosed(playing));
  EXPECT_EQ(PlayersBeingReleased(), 0);

  // A playlist cut off in the middle of a line, and one that is missing.
  std::ifstream in(playlist);
  std::stringstream text;
  text << in.rdbuf();
  const std::string cut = dir.path() + "/cut_0.m3u8";
  // Keeps the first third of the playlist's bytes, which may end in the middle of a line.
  std::ofstream(cut) << text.str().substr(0, text.str().size() / 3);
  // Both the cut playlist and one that does not exist must open a window. Each is given 1.5 s to
  // fail, then closes through its title bar.
  for (const std::string& path : {cut, dir.path() + "/missing_0.m3u8"}) {
    SCOPED_TRACE(path);
    LocalMediaPlayerWnd* broken = OpenLocalPlayer(path, kClassId, kLesson1Min, "第3讲", "10102003", "");
    ASSERT_NE(broken, nullptr);
    opened_.push_back(broken->GetHWND());
    guitest::Settle(1500ms);
    win::HWND hwnd = broken->GetHWND();
    ClickOn(broken->GetTitleBar(), "closebtn");
    EXPECT_TRUE(WaitClosed(hwnd));
  }
}

}  // namespace
