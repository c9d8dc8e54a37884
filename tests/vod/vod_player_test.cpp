// The libmpv player in a real window on the display: event order on the online
// stream and on downloaded playlists (also AES-128 ones with the server gone),
// pause, speed and seek, and failures reaching the error listener.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/vod_test_env.h"

// Xlib defines macros (None, Status) that clash with other headers: last.
#include <gdk/gdkx.h>

namespace {

using namespace vodtest;
using Clock = std::chrono::steady_clock;

// Runs pending GTK events without blocking. WaitFor calls it with the lock released, then waits at
// most 10 ms, so the window is served throughout a wait.
void PumpGtk() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

class PlayerRecorder : public vod::PlayerListener {
 public:
  void OnEvent(vod::Player*, int type) override {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(type);
    // Seek ends are counted on their own so a test can wait for the n-th one.
    if (type == vod::kEventSeekEnd) ++seekEnds;
    cv.notify_all();
  }
  void OnError(vod::Player*, const vod::ErrorInfo& e) override {
    std::lock_guard<std::mutex> lock(mutex);
    error = e;
    cv.notify_all();
  }
  void OnEventWithText(vod::Player*, int code, const std::string&) override {
    std::lock_guard<std::mutex> lock(mutex);
    textEvents.push_back(code);
    cv.notify_all();
  }
  void OnCurrentPositionUpdate(vod::Player*, int64_t ms) override {
    std::lock_guard<std::mutex> lock(mutex);
    // Each update is stored with its arrival time so the spacing between updates can be checked.
    positions.push_back({Clock::now(), ms});
    cv.notify_all();
  }
  bool Wait(const std::function<bool()>& pred, int ms = 20000) {
    return WaitFor(mutex, cv, ms, [&] { return pred(); }, PumpGtk);
  }
  bool WaitEvent(int type, int ms = 20000) {
    // The wait also ends on an error, so the second count tells an arrived event apart from an
    // error.
    return Wait([&] { return error || std::count(events.begin(), events.end(), type) > 0; }, ms) &&
           std::count(events.begin(), events.end(), type) > 0;
  }
  size_t PositionCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return positions.size();
  }

  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int> events;
  std::vector<int> textEvents;
  int seekEnds = 0;
  std::optional<vod::ErrorInfo> error;
  std::vector<std::pair<Clock::time_point, int64_t>> positions;
};

class PlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(ConnectService());
  }
  // The window is shown, realised and given a native window so its X id can be the player's view;
  // pending events are run before the test starts.
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 640, 360);
    gtk_widget_show(window_);
    gtk_widget_realize(window_);
    GdkWindow* gdk = gtk_widget_get_window(window_);
    gdk_window_ensure_native(gdk);
    xid_ = gdk_x11_window_get_xid(gdk);
    PumpGtk();
  }
  void TearDown() override {
    // The player is destroyed before the window it draws into.
    player_.reset();
    gtk_widget_destroy(window_);
    PumpGtk();
  }

  vod::Player& MakePlayer() {
    player_ = vod::Player::CreatePlayer();
    player_->SetListener(&rec_);
    player_->SetView(xid_);
    // The null audio output means the tests need no sound device.
    player_->SetAudioOutput("null");
    // With autoplay, the tests expect playback to begin after Prepare without a call to Start.
    player_->SetAutoPlay(true);
    return *player_;
  }
  void PlayOnline(const std::string& vid) {
    MakePlayer().SetSource(Source(vid, PlayAuth(vid)));
    player_->Prepare();
  }
  void PlayLocal(const std::string& path) {
    vod::UrlSource source;
    source.SetUrl(path);
    MakePlayer().SetSource(source);
    player_->Prepare();
  }
  // Events up to the first position update, and the spacing of updates.
  void ExpectPreparedFirstFrameThenPositions() {
    ASSERT_TRUE(rec_.WaitEvent(vod::kEventFirstFrame)) << (rec_.error ? rec_.error->message : "time-out");
    ASSERT_TRUE(rec_.Wait([&] { return rec_.positions.size() >= 4; }, 10000));
    std::lock_guard<std::mutex> lock(rec_.mutex);
    ASSERT_GE(rec_.events.size(), 2u);
    EXPECT_EQ(rec_.events[0], vod::kEventPrepared);
    EXPECT_EQ(rec_.events[1], vod::kEventFirstFrame);
    // Updates must come 300 to 900 ms apart and never go backwards, and the last position must be
    // past the first.
    for (size_t i = 1; i < rec_.positions.size(); ++i) {
      auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(rec_.positions[i].first -
                                                                       rec_.positions[i - 1].first);
      EXPECT_GE(gap.count(), 300);
      EXPECT_LE(gap.count(), 900);
      EXPECT_GE(rec_.positions[i].second, rec_.positions[i - 1].second);
    }
    EXPECT_GT(rec_.positions.back().second, rec_.positions.front().second);
  }
  // Pumps GTK events in 10 ms steps for the given time, then reads the position from the player
  // itself.
  int64_t PositionAfter(int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      PumpGtk();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return player_->GetCurrentPosition();
  }
  std::string Download(const std::string& vid, const std::string& dir) {
    DownloadRecorder rec;
    auto d = vod::MediaDownloader::CreateMediaDownloader();
    d->SetListener(&rec);
    d->Prepare(Source(vid, PlayAuth(vid)));
    EXPECT_TRUE(rec.WaitPrepared());
    d->SelectTrack(0);
    d->SetSaveDir(dir);
    d->Start();
    EXPECT_TRUE(rec.WaitDone());
    EXPECT_FALSE(rec.error) << rec.error->message;
    // The playlist name comes from PlaylistNameFor rather than being put together by hand.
    return dir + "/" + vod::MediaDownloader::PlaylistNameFor(vid);
  }

  GtkWidget* window_ = nullptr;
  uint64_t xid_ = 0;
  PlayerRecorder rec_;
  std::unique_ptr<vod::Player> player_;
};

TEST_F(PlayerTest, OnlineStreamIsPreparedShowsItsFirstFrameThenReportsPositions) {
  PlayOnline(kLesson1Min);
  ExpectPreparedFirstFrameThenPositions();
  EXPECT_NEAR(player_->GetDuration(), 60000, 100);
}

TEST_F(PlayerTest, PauseSpeedAndSeek) {
  PlayOnline(kLesson3Min);
  ASSERT_TRUE(rec_.WaitEvent(vod::kEventFirstFrame));

  // An exact seek lands on the position, a fast one on a key frame (every 2 s).
  player_->SeekTo(61000, vod::kSeekAccurate);
  ASSERT_TRUE(rec_.Wait([&] { return rec_.seekEnds >= 1; }));
  EXPECT_NEAR(player_->GetCurrentPosition(), 61000, 150);
  player_->SeekTo(91000, vod::kSeekInaccurate);
  ASSERT_TRUE(rec_.Wait([&] { return rec_.seekEnds >= 2; }));
  int64_t landed = player_->GetCurrentPosition();
  EXPECT_LT(std::abs(landed - 91000), 1100);
  // The remainder modulo 2000, folded into the range -1000 to 999, is the distance to the nearest
  // key frame. For example, 89980 gives 1980, folded to -20, which is within 150.
  EXPECT_NEAR(static_cast<double>(landed % 2000 < 1000 ? landed % 2000 : landed % 2000 - 2000), 0.0, 150.0)
      << landed;

  // Each measurement waits 300 ms to settle, then counts progress over 1.5 s. About 1500 ms at
  // normal speed against 3000 ms at double speed gives the ratio of 2.
  int64_t p0 = PositionAfter(300);
  int64_t normal = PositionAfter(1500) - p0;
  player_->SetSpeed(2.0f);
  int64_t p1 = PositionAfter(300);
  int64_t fast = PositionAfter(1500) - p1;
  EXPECT_NEAR(static_cast<double>(fast) / static_cast<double>(normal), 2.0, 0.5) << normal << " " << fast;
  EXPECT_FLOAT_EQ(player_->GetSpeed(), 2.0f);

  player_->Pause();
  // Waits 400 ms for the pause to take effect; after that the position must not move for 1.2 s.
  int64_t paused = PositionAfter(400);
  size_t updates = rec_.PositionCount();
  EXPECT_EQ(PositionAfter(1200), paused);
  EXPECT_EQ(rec_.PositionCount(), updates) << "no position updates while paused";
  EXPECT_TRUE(player_->IsPaused());
  player_->Start();
  EXPECT_GT(PositionAfter(1200), paused + 500);
}

TEST_F(PlayerTest, FailuresReachTheErrorListener) {
  struct Case {
    const char* what;
    std::function<void()> play;
    int code;
  } cases[] = {
      {"auth of another video",
       [&] {
         MakePlayer().SetSource(Source(kLesson1Min, PlayAuth(kLesson3Min)));
         player_->Prepare();
       },
       vod::kErrorPlayAuthRejected},
      {"empty auth",
       [&] {
         MakePlayer().SetSource(Source(kLesson1Min, ""));
         player_->Prepare();
       },
       vod::kErrorPlayAuthRejected},
      {"missing local playlist", [&] { PlayLocal("/nonexistent/x_0.m3u8"); }, vod::kErrorPlayback},
  };
  for (const auto& c : cases) {
    // The error and events are cleared between cases. MakePlayer replaces the previous case's
    // player.
    rec_.error.reset();
    rec_.events.clear();
    c.play();
    ASSERT_TRUE(rec_.Wait([&] { return rec_.error.has_value(); })) << c.what;
    EXPECT_EQ(rec_.error->code, c.code) << c.what << ": " << rec_.error->message;
    std::lock_guard<std::mutex> lock(rec_.mutex);
    // A failed source must never report prepared.
    EXPECT_EQ(std::count(rec_.events.begin(), rec_.events.end(), vod::kEventPrepared), 0) << c.what;
  }
}

TEST_F(PlayerTest, SegmentsArrivingLateAreReportedAsBuffering) {
  // Two seconds of media every three seconds: the cache runs dry.
  Server().Admin("/admin/fault?prefix=/vod/media/" + kLesson3Min + "/seg_&kind=delay&count=1000&value=3000");
  PlayOnline(kLesson3Min);
  EXPECT_TRUE(rec_.WaitEvent(vod::kEventFirstFrame, 30000));
  EXPECT_TRUE(rec_.WaitEvent(vod::kEventBufferingStart, 30000));
  // Clearing the delay lets the cache refill so buffering can end.
  Server().Admin("/admin/clear");
  EXPECT_TRUE(rec_.WaitEvent(vod::kEventBufferingEnd, 30000));
  EXPECT_TRUE(rec_.Wait([&] {
    return std::count(rec_.textEvents.begin(), rec_.textEvents.end(), vod::kTextEventPlaybackResumed) > 0;
  }));
}

// Last: it stops the demo server and starts it again.
TEST_F(PlayerTest, DownloadedLessonsPlayOfflineAlsoWithAesKeys) {
  TempDir plain, aes;
  std::string plainList = Download(kLesson1Min, plain.path());
  std::string aesList = Download(kLessonAes, aes.path());
  EXPECT_NEAR(ProbeDuration(aesList), 120.0, 0.5) << "ffprobe decrypts the local copy";
  // With the server stopped, both local copies, including the AES key, must play from disk alone.
  Server().Stop();

  PlayLocal(plainList);
  ExpectPreparedFirstFrameThenPositions();
  EXPECT_NEAR(player_->GetDuration(), 60000, 100);

  // Cleared because the shared check reads events[0] and events[1] as this playback's first
  // events.
  rec_.events.clear();
  rec_.positions.clear();
  PlayLocal(aesList);
  ExpectPreparedFirstFrameThenPositions();
  EXPECT_NEAR(player_->GetDuration(), 120000, 100);
  EXPECT_FALSE(rec_.error) << rec_.error->message;

  // Restarts the shared server and configures the service again for anything that runs afterwards
  // in this program.
  ASSERT_TRUE(Server().Start());
  ASSERT_TRUE(ConnectService());
}

}  // namespace
