// The player wrapper in a real window against the demo VOD service: the messages it
// posts and their order, the resume seek on the first frame, the local variant,
// the log lines of its steps and a rejected play auth.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "player/alivc_live_player.h"
#include "player/player_messages.h"
#include "shell/log.h"
#include "shell/text.h"
#include "support/utf16_log.h"
#include "support/player_test_env.h"
#include "win/message.h"
#include "win/window.h"

namespace {

using namespace vodtest;

// Records the player messages the window receives (UI thread).
class Recorder : public win::MessageHandler {
 public:
  // Every id from WM_PLAYER_TIME_TEXT to WM_PLAYER_PLAYING counts as a player message and is
  // recorded in arrival order. A PlayerProgress payload also replaces lastProgress. Anything
  // outside that range goes to default handling.
  win::LRESULT HandleMessage(win::Message& msg) override {
    if (msg.message >= WM_PLAYER_TIME_TEXT && msg.message <= WM_PLAYER_PLAYING) {
      messages.push_back(msg.message);
      if (auto* p = win::PayloadAs<PlayerProgress>(msg.payload)) lastProgress = *p;
      return 0;
    }
    return win::DefWindowProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  }
  std::vector<win::UINT> messages;
  PlayerProgress lastProgress;
};

class WrapperTest : public ::testing::Test {
 protected:
  // An empty log path means the environment did not start, and the ASSERT aborts the suite setup.
  static void SetUpTestSuite() {
    logPath_ = StartPlayerTestEnvironment();
    ASSERT_FALSE(logPath_.empty());
    // An application file naming another endpoint: the school's API host still wins
    // (a school on another port would otherwise break online lessons).
    WriteApplicationFile("https://127.0.0.1:1");
    // As the download window does before a local playback.
    ASSERT_TRUE(vod::InitPrivateService("encryptedApp.dat", Server().CaFile()));
  }
  static void TearDownTestSuite() { CloseLogFile(); }

  // logStart_ is taken once the window exists, so NewLog holds only this test's lines.
  void SetUp() override {
    win::CreateParams params;
    params.title = "player";
    params.style = win::WS_POPUP | win::WS_VISIBLE;
    params.width = 640;
    params.height = 360;
    hwnd_ = win::CreateNativeWindow(&recorder_, params);
    ASSERT_NE(hwnd_, nullptr);
    logStart_ = LogText().size();
  }
  // The player is released while its window still exists. PumpPending then drains whatever was
  // queued before the next test.
  void TearDown() override {
    player_.reset();
    win::DestroyWindow(hwnd_);
    win::PumpPending();
  }

  // Pumps the UI queue every 5 ms until the predicate holds, and returns false once ms has passed
  // (20 s by default). Pump([]{ return false; }, n) therefore just pumps for n ms.
  bool Pump(const std::function<bool()>& until, int ms = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!until()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      win::PumpPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  size_t Count(win::UINT message) const {
    return static_cast<size_t>(std::count(recorder_.messages.begin(), recorder_.messages.end(), message));
  }
  // The log written since the test began, as UTF-8.
  std::string NewLog() const { return LogText().substr(logStart_); }
  static std::string LogText() { return testsupport::ReadUtf16Log(logPath_); }
  // First frame shown and the resume seek done: the position the player settled on.
  int64_t PositionAtFirstFrame() {
    // The 400 ms sleep after the first PLAYING message lets the resume seek settle before the
    // position is read. The queue is not pumped during that sleep.
    EXPECT_TRUE(Pump([&] { return Count(WM_PLAYER_PLAYING) > 0; })) << NewLog();
    auto* player = player_->GetPlayer();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return player->GetCurrentPosition();
  }

  static std::string logPath_;
  Recorder recorder_;
  win::HWND hwnd_ = nullptr;
  std::unique_ptr<AlivcLivePlayer> player_;
  size_t logStart_ = 0;
};

std::string WrapperTest::logPath_;

TEST_F(WrapperTest, OnlineLessonPostsPreparedMessagesThenPlayingAndResumes) {
  // The resume value "30" is in seconds, so the first frame should settle near 30000 ms, within
  // 600 ms.
  player_ = std::make_unique<AlivcLivePlayer>(kLesson1Min, PlayAuth(kLesson1Min), "30", hwnd_);
  EXPECT_NEAR(PositionAtFirstFrame(), 30000, 600);
  // At least three position messages guarantee that the prepared sequence, PLAYING and one full
  // update pair have all arrived.
  ASSERT_TRUE(Pump([&] { return Count(WM_PLAYER_POSITION) >= 3; }));
  const std::vector<win::UINT> prepared = {WM_PLAYER_TIME_TEXT, WM_PLAYER_DURATION, WM_PLAYER_POSITION,
                                           WM_PLAYER_PREPARED};
  ASSERT_GE(recorder_.messages.size(), 5u);
  EXPECT_EQ(std::vector<win::UINT>(recorder_.messages.begin(), recorder_.messages.begin() + 4), prepared);
  EXPECT_EQ(recorder_.messages[4], WM_PLAYER_PLAYING);
  EXPECT_EQ(Count(WM_PLAYER_PREPARED), 1u);
  // Position updates come as pairs of time text and position.
  for (size_t i = 5; i + 1 < recorder_.messages.size(); i += 2) {
    EXPECT_EQ(recorder_.messages[i], WM_PLAYER_TIME_TEXT);
    EXPECT_EQ(recorder_.messages[i + 1], WM_PLAYER_POSITION);
  }
  EXPECT_NEAR(recorder_.lastProgress.durationMs, 60000, 100);
  EXPECT_GT(recorder_.lastProgress.positionMs, 29000);

  // The construction steps are logged in their order.
  std::string log = NewLog();
  size_t at = 0;
  // Each step is searched from the previous match, so a step logged before its predecessor fails;
  // two steps may match at the same position.
  for (const char* step : {"创建AliPlayer", "设置Listener", "设置EventReprotCallback", "设置播放窗口",
                           "设置ScalingMode", "设置LogCallback", "设置LOG_LEVEL_ERROR", "准备AliPlayer",
                           "视频播放准备完成", "首帧显示事件"}) {
    size_t found = log.find(step, at);
    ASSERT_NE(found, std::string::npos) << step << " missing or out of order in\n" << log;
    at = found;
  }
}

TEST_F(WrapperTest, ResumeOutsideTheVideoStartsAtTheBeginning) {
  // "60" equals the one-minute lesson's length and "100" lies beyond it; the empty and non-numeric
  // values cannot be read as a time. Each must start below 1.5 s.
  for (const char* resume : {"60", "100", "", "abc"}) {
    recorder_.messages.clear();
    player_ = std::make_unique<AlivcLivePlayer>(kLesson1Min, PlayAuth(kLesson1Min), resume, hwnd_);
    EXPECT_LT(PositionAtFirstFrame(), 1500) << "resume \"" << resume << "\"";
    // Releases this wrapper before the next one is built; assigning a new one would construct it
    // while the old one still exists.
    player_.reset();
  }
}

TEST_F(WrapperTest, DownloadedLessonPlaysWithoutTheCreationLogLines) {
  TempDir dir;
  const std::string playlist = DownloadLesson(kLesson1Min, dir.path());
  ASSERT_FALSE(playlist.empty());

  // logStart_ is taken again because the download wrote log lines of its own.
  logStart_ = LogText().size();
  player_ = std::make_unique<AlivcLivePlayer>(playlist, hwnd_);
  EXPECT_LT(PositionAtFirstFrame(), 1500);
  EXPECT_EQ(Count(WM_PLAYER_PREPARED), 1u);
  std::string log = NewLog();
  EXPECT_EQ(log.find("创建AliPlayer"), std::string::npos);
  EXPECT_EQ(log.find("设置Listener"), std::string::npos);
  EXPECT_NE(log.find("设置播放窗口"), std::string::npos);
  EXPECT_NE(log.find("视频播放准备完成"), std::string::npos);
}

TEST_F(WrapperTest, ARejectedPlayAuthIsLoggedAndNothingIsPosted) {
  // The play auth of the three-minute lesson is used for the one-minute video, so the service
  // refuses it.
  player_ = std::make_unique<AlivcLivePlayer>(kLesson1Min, PlayAuth(kLesson3Min), "0", hwnd_);
  ASSERT_TRUE(Pump([&] { return NewLog().find("ErrorMessage:") != std::string::npos; }));
  // 300 ms more pumping catches any message that would arrive late.
  Pump([] { return false; }, 300);
  EXPECT_TRUE(recorder_.messages.empty());
  EXPECT_NE(NewLog().find("[error]"), std::string::npos);
}

TEST_F(WrapperTest, EventsWithTextAndOtherEvents) {
  // An empty play auth makes playback fail early. The test then drives the event callbacks itself
  // from the test thread.
  player_ = std::make_unique<AlivcLivePlayer>(kLesson1Min, "", "0", hwnd_);
  Pump([&] { return NewLog().find("ErrorMessage:") != std::string::npos; });
  recorder_.messages.clear();
  logStart_ = LogText().size();
  struct Case {
    int code;
    bool logged;
    bool playing;
  } cases[] = {{108, true, true}, {102, true, false}, {805371905, true, false}, {107, false, false}};
  for (const auto& c : cases) {
    std::string text = "text of " + std::to_string(c.code);
    player_->OnEventWithText(player_->GetPlayer(), c.code, text);
    Pump([] { return false; }, 50);
    EXPECT_EQ(NewLog().find(text) != std::string::npos, c.logged) << c.code;
    EXPECT_EQ(Count(WM_PLAYER_PLAYING), c.playing ? 1u : 0u) << c.code;
    recorder_.messages.clear();
  }
  // Event 5 and unlisted types: no log line, no message.
  size_t before = LogText().size();
  player_->OnEvent(player_->GetPlayer(), 5);
  player_->OnEvent(player_->GetPlayer(), 77);
  Pump([] { return false; }, 50);
  // An unchanged log size proves that neither event wrote a line.
  EXPECT_EQ(LogText().size(), before);
  EXPECT_TRUE(recorder_.messages.empty());
}

}  // namespace
