// The download windows on a real X server: restoring earlier downloads with their
// appearance, deleting, selection mode, the all-done timer, handout jobs against the
// demo school (pause, delete and failure during a transfer) and offline play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "download/file_download.h"
#include "download_windows_env.h"
#include "support/download_windows_gui_env.h"
#include "gui_input.h"
#include "support/demo_server.h"
#include "win/window.h"
#include "windows/download_doc_dlg.h"
#include "windows/download_progress_text.h"
#include "windows/download_video_dlg.h"
#include "windows/play_local_video.h"

namespace {

using namespace dlwintest;
using namespace std::chrono_literals;
using guitest::Settle;
using guitest::WaitFor;

// Registering the environment during static initialization makes gtest set it up before any test
// and tear it down after the last one; gtest owns the object, and the pointer only exists so the
// call runs.
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new DownloadWindowsGuiEnvironment("download_windows_test", true));

// The demo school is started lazily on the first call and shared by every later test. Start's
// result is discarded, so tests that need the server check that BaseUrl() is non-empty instead.
DemoServer& Server() {
  // Started with --admin because the failure test sets up a fault through Admin().
  static DemoServer server({"--admin"});
  static const bool started = server.Start();
  (void)started;
  return server;
}

// A download window opened where the tests can click it.
template <class Dlg>
std::unique_ptr<Dlg> OpenDlg() {
  // EXPECT rather than ASSERT is used below because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  auto dlg = std::make_unique<Dlg>();
  win::HWND hwnd = dlg->Create(nullptr, "岚禾网校", win::WS_OVERLAPPEDWINDOW, 0);
  EXPECT_NE(hwnd, nullptr);
  // A fixed on-screen spot (x 100 to 460, y 40 to 678) lets clicks computed from control positions
  // land on the window; the mouse-leave test relies on x 700 being outside it.
  win::MoveWindow(hwnd, 100, 40, 360, 638);
  win::ShowWindow(hwnd, win::SW_SHOW);
  // Layout must settle before any test reads control positions or takes a screenshot.
  Settle();
  return dlg;
}

template <class Dlg>
void CloseDlg(std::unique_ptr<Dlg>& dlg) {
  // The window may already be gone, so it is only destroyed if it still exists. The settle comes
  // before reset so the dialog object is still alive while the destroy is handled.
  if (dlg && win::IsWindow(dlg->GetHWND())) win::DestroyWindow(dlg->GetHWND());
  Settle(50ms);
  dlg.reset();
}

// What one item shows.
struct ItemView {
  std::string status;
  bool statusVisible = false;
  dui::ImageSpec image;
  // -1 is left in place when ViewOf cannot find the item, which keeps it apart from a real 0.
  int progress = -1;
  bool progressVisible = false;
  int titleHeight = 0;
};

// Returns a default ItemView when the item node is missing. Otherwise it reads four named
// sub-controls without null checks, so every item row must contain all of them.
ItemView ViewOf(DownloadDlgBase& dlg, const std::string& classId, const std::string& itemId) {
  ItemView v;
  dui::CTreeNodeUI* item = dlg.FindItemNode(classId, itemId);
  if (!item) return v;
  auto& pm = dlg.GetPaintManager();
  auto* status = pm.FindSubControlByName(item, "lbProgContent");
  auto* button = dynamic_cast<dui::CButtonUI*>(pm.FindSubControlByName(item, "btnVDownloadStatus"));
  auto* progress = dynamic_cast<dui::CProgressUI*>(pm.FindSubControlByName(item, "progress"));
  auto* title = pm.FindSubControlByName(item, "lbVideoTitle");
  v.status = status->GetText();
  v.statusVisible = status->IsVisible();
  v.image = button->GetNormalImage();
  v.progress = progress->GetValue();
  v.progressVisible = progress->IsVisible();
  v.titleHeight = title->GetFixedHeight();
  return v;
}

win::POINT ScreenCenter(DownloadDlgBase& dlg, dui::CControlUI* control) {
  // GetPos is relative to the window's client area. For example, rc {10,20,30,40} gives (20,30),
  // which is then shifted to screen coordinates because guitest::Click takes screen positions.
  const win::RECT rc = control->GetPos();
  win::POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  win::ClientToScreen(dlg.GetHWND(), &pt);
  return pt;
}

void ClickItemButton(DownloadDlgBase& dlg, const std::string& classId, const std::string& itemId,
                     const std::string& name) {
  dui::CTreeNodeUI* item = dlg.FindItemNode(classId, itemId);
  // An ASSERT failure here only returns from this helper; the calling test keeps running with the
  // failure recorded.
  ASSERT_NE(item, nullptr) << itemId;
  win::POINT pt = ScreenCenter(dlg, dlg.GetPaintManager().FindSubControlByName(item, name));
  guitest::Click(pt.x, pt.y);
  // Gives the click's handlers time to run before the caller checks their effects.
  Settle(100ms);
}

void ClickControl(DownloadDlgBase& dlg, const std::string& name) {
  auto* control = dlg.GetPaintManager().FindControl(name);
  ASSERT_NE(control, nullptr) << name;
  win::POINT pt = ScreenCenter(dlg, control);
  guitest::Click(pt.x, pt.y);
  Settle(100ms);
}

void Screenshot(DownloadDlgBase& dlg, const std::string& name) {
  // Waits for pending repaints so the grab shows the final state. A failed grab returns null and
  // saves nothing.
  Settle(200ms);
  GdkPixbuf* pb = guitest::Grab(dlg.GetHWND());
  if (pb) {
    guitest::SavePng(pb, name);
    g_object_unref(pb);
  }
}

// A control that cannot be found counts as disabled, and in Visible as hidden.
bool Enabled(DownloadDlgBase& dlg, const std::string& name) {
  auto* c = dlg.GetPaintManager().FindControl(name);
  return c && c->IsEnabled();
}
bool Visible(DownloadDlgBase& dlg, const std::string& name) {
  auto* c = dlg.GetPaintManager().FindControl(name);
  return c && c->IsVisible();
}

// The int64_t type keeps products such as 2 * 1024 * 1024 * kMiB (2 TiB) from overflowing int.
constexpr int64_t kMiB = 1024 * 1024;

TEST(DownloadProgressTextTest, ScalesTheTotalAndTakesThePercentOfIt) {
  // The total is truncated to its unit with a floor of 1 (0, 512 and 1536 bytes all show 1KB). The
  // done part is the percent of that scaled total, truncated: 50% of 1KB shows 0KB, and 50% of 3GB
  // gives 1.5, shown as 1GB.
  struct Case {
    int64_t total;
    int percent;
    const char* text;
  } cases[] = {
      {350 * kMiB, 40, "140MB/350MB"}, {512, 50, "0KB/1KB"},           {512, 100, "1KB/1KB"},
      {1536, 100, "1KB/1KB"},         {3 * 1024 * kMiB, 50, "1GB/3GB"}, {2 * 1024 * 1024 * kMiB, 100, "2TB/2TB"},
      {0, 0, "0KB/1KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadProgressText(c.total, c.percent), c.text) << c.total;
}

// ---- Restoring --------------------------------------------------------------------------------

class RestoreTest : public DownloadWindowsTest {
 protected:
  // Two classes of lessons: done, partial, zero-size, a status only another program
  // writes, and a lesson whose class row is gone.
  void StoreLessons() {
    // The stored statuses are "4" for a finished lesson (see the check after the messages test),
    // "0" for waiting, and "2" for the status only another program writes.
    CourseDB& db = CourseDB::Get();
    done_ = dir_ + "/第一讲.mp4";
    // The finished lesson's path is a directory, not a file, which is why restored items report no
    // size on disk.
    fs::create_directories(done_);
    // The playlist name v1_0.m3u8 is the one the play test expects inside done_.
    std::ofstream(done_ + "/v1_0.m3u8") << "#EXTM3U\n";
    db.InsertClass("c1", "建设工程经济精讲班", DT_VIDEO);
    db.InsertLesson("c1", "v1", "第一讲.mp4", "u", std::to_string(20 * kMiB), done_, "4");
    db.InsertLesson("c1", "v2", "第二讲.mp4", "u", std::to_string(350 * kMiB), dir_ + "/第二讲.mp4", "0");
    db.InsertLesson("c1", "v3", "第三讲.mp4", "u", "0", dir_ + "/第三讲.mp4", "0");
    db.InsertLesson("c1", "v4", "第四讲.mp4", "u", "1000", dir_ + "/第四讲.mp4", "2");
    db.InsertClass("c2", "建设工程法规精讲班", DT_VIDEO);
    db.InsertLesson("c2", "v5", "法规第一讲.mp4", "u", "1000", dir_ + "/法规第一讲.mp4", "0");
    // No InsertClass row exists for c9, so this lesson is orphaned.
    db.InsertLesson("c9", "v9", "孤儿.mp4", "u", "1000", dir_ + "/孤儿.mp4", "0");
  }
  // Set only by StoreLessons; the delete and play tests read it afterward.
  std::string done_;
};

TEST_F(RestoreTest, AnEmptyListShowsOnlyThePlaceholder) {
  auto video = OpenDlg<DownloadVideoDlg>();
  EXPECT_TRUE(Visible(*video, "vLayNoDownVideo"));
  EXPECT_FALSE(Visible(*video, "tvVideoDownload"));
  EXPECT_FALSE(Enabled(*video, "btnPauseAllVideo"));
  EXPECT_FALSE(Enabled(*video, "btnDeleteAllVideo"));
  // With nothing stored, no items are unfinished.
  EXPECT_EQ(video->CountUnfinished(), 0);
  Screenshot(*video, "download_video_empty");
  CloseDlg(video);

  auto doc = OpenDlg<DownloadDocDlg>();
  EXPECT_TRUE(Visible(*doc, "vLayNoDownVideo"));
  EXPECT_FALSE(Enabled(*doc, "btnDeleteAllVideo"));
  Screenshot(*doc, "download_doc_empty");
  CloseDlg(doc);
}

TEST_F(RestoreTest, LessonsOfAnEarlierRunComeBackWithTheirAppearance) {
  StoreLessons();
  auto dlg = OpenDlg<DownloadVideoDlg>();
  EXPECT_FALSE(Visible(*dlg, "vLayNoDownVideo"));
  EXPECT_TRUE(Visible(*dlg, "tvVideoDownload"));
  EXPECT_TRUE(Enabled(*dlg, "btnPauseAllVideo"));
  EXPECT_TRUE(Enabled(*dlg, "btnDeleteAllVideo"));

  ItemView v1 = ViewOf(*dlg, "c1", "v1");
  EXPECT_EQ(v1.status, "下载完成");
  EXPECT_FALSE(v1.statusVisible);
  EXPECT_EQ(v1.image.file, "icon_video_play.png");
  // Finished items carry a dest rect on their play icon; the waiting items are not checked for
  // one.
  EXPECT_TRUE(v1.image.hasDest);
  EXPECT_EQ(v1.progress, 100);
  EXPECT_FALSE(v1.progressVisible);
  // The finished row's title is 28 high with its status and progress hidden, against 13 for the
  // waiting rows that show them.
  EXPECT_EQ(v1.titleHeight, 28);
  for (const char* id : {"v2", "v3", "v4"}) {
    ItemView v = ViewOf(*dlg, "c1", id);
    EXPECT_EQ(v.status, "等待下载") << id;
    EXPECT_TRUE(v.statusVisible) << id;
    EXPECT_EQ(v.image.file, "icon_video_start.png") << id;
    EXPECT_EQ(v.progress, 0) << id << ": a folder reports no size, a zero total shows 0";
    EXPECT_EQ(v.titleHeight, 13) << id;
  }
  EXPECT_NE(dlg->FindItemNode("c2", "v5"), nullptr);
  EXPECT_EQ(dlg->FindClassNode("c9"), nullptr) << "a lesson without its class row is not shown";
  // The count is 4: v2, v3 and v4 of c1 plus v5 of c2. v1 is finished and v9 is never shown.
  EXPECT_EQ(dlg->CountUnfinished(), 4);
  auto* pauseAll = dynamic_cast<dui::CButtonUI*>(dlg->GetPaintManager().FindControl("btnPauseAllVideo"));
  // Since nothing is running, pause-all shows the start-all image.
  EXPECT_EQ(pauseAll->GetNormalImage().file, "icon_video_start_all.png");
  // Nothing starts by itself.
  DownloadRecord r;
  // Restored lessons are registered as waiting records with no downloader attached.
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord("c1", "v2", r, DT_VIDEO));
  EXPECT_EQ(r.downloader, nullptr);
  EXPECT_EQ(r.state, DS_WAITING);
  Screenshot(*dlg, "download_video_restored");
  CloseDlg(dlg);
}

TEST_F(RestoreTest, HandoutsAreFinishedWhenTheirFileReachesTheStoredSize) {
  CourseDB& db = CourseDB::Get();
  db.InsertClass("c1", "建设工程经济精讲班", DT_DOCUMENT);
  // Stored sizes are in KiB. d1's file is exactly 64 KiB and d2's is larger than its stored 64, so
  // both count as finished. d3 holds 10 of 100 KiB, which shows as progress 10.
  db.InsertDocment("c1", "d1", "讲义1.pdf", "u", "64", WriteFile("讲义1.pdf", 64 * 1024));
  db.InsertDocment("c1", "d2", "讲义2.pdf", "u", "64", WriteFile("讲义2.pdf", 100 * 1024));
  db.InsertDocment("c1", "d3", "讲义3.pdf", "u", "100", WriteFile("讲义3.pdf", 10 * 1024));
  db.InsertDocment("c1", "d4", "讲义4.pdf", "u", "0", dir_ + "/missing.pdf");
  auto dlg = OpenDlg<DownloadDocDlg>();
  for (const char* id : {"d1", "d2"}) {
    ItemView v = ViewOf(*dlg, "c1", id);
    EXPECT_EQ(v.status, "下载完成") << id;
    EXPECT_EQ(v.image.file, "icon_file_downloaded.png") << id;
    EXPECT_EQ(v.progress, 100) << id;
  }
  ItemView d3 = ViewOf(*dlg, "c1", "d3");
  EXPECT_EQ(d3.status, "等待下载");
  EXPECT_EQ(d3.image.file, "icon_video_start.png");
  EXPECT_EQ(d3.progress, 10);
  EXPECT_EQ(ViewOf(*dlg, "c1", "d4").status, "等待下载") << "a missing file is never finished";
  // The count is 2: d3, which is partial, and d4, whose file is missing.
  EXPECT_EQ(dlg->CountUnfinished(), 2);
  EXPECT_TRUE(Enabled(*dlg, "btnPauseAllVideo"));
  Screenshot(*dlg, "download_doc_restored");
  CloseDlg(dlg);
}

TEST_F(RestoreTest, TimerDisablesPauseAllOnceEveryItemIsDone) {
  CourseDB& db = CourseDB::Get();
  db.InsertClass("c1", "经济", DT_VIDEO);
  db.InsertLesson("c1", "v1", "第一讲.mp4", "u", "10", dir_ + "/a", "4");
  db.InsertLesson("c1", "v2", "第二讲.mp4", "u", "10", dir_ + "/b", "4");
  auto dlg = OpenDlg<DownloadVideoDlg>();
  EXPECT_TRUE(Enabled(*dlg, "btnDeleteAllVideo"));
  // Both lessons are stored as finished, so the window's timer should turn pause-all off within 3
  // s.
  EXPECT_TRUE(WaitFor([&] { return !Enabled(*dlg, "btnPauseAllVideo"); }, 3000ms));
  CloseDlg(dlg);

  db.InsertLesson("c1", "v3", "第三讲.mp4", "u", "10", dir_ + "/c", "0");
  // Emptying the registry makes the reopened window take its records, v3 included, from the
  // database.
  DownloadRegistry::Get().Clear();
  dlg = OpenDlg<DownloadVideoDlg>();
  // Waits the full 1.2 s and expects the condition never to hold.
  EXPECT_FALSE(WaitFor([&] { return !Enabled(*dlg, "btnPauseAllVideo"); }, 1200ms))
      << "an unfinished item keeps pause-all on";
  CloseDlg(dlg);
}

TEST_F(RestoreTest, TheWindowHidesWhenTheMouseLeavesIt) {
  auto dlg = OpenDlg<DownloadDocDlg>();
  ASSERT_TRUE(win::IsWindowVisible(dlg->GetHWND()));
  // Two moves inside the window make the pointer enter it before it leaves.
  guitest::MoveTo(200, 300);
  guitest::MoveTo(210, 310);
  Settle(300ms);
  EXPECT_TRUE(win::IsWindowVisible(dlg->GetHWND())) << "the mouse is inside";
  // x 700 is right of the window's 100 to 460 span.
  guitest::MoveTo(700, 300);
  EXPECT_TRUE(WaitFor([&] { return !win::IsWindowVisible(dlg->GetHWND()); }, 3000ms));
  CloseDlg(dlg);
}

// ---- Deleting ----------------------------------------------------------------------------------

TEST_F(RestoreTest, DeletingTheOnlyItemOfAClassAndThenTheLastOfAll) {
  StoreLessons();
  auto dlg = OpenDlg<DownloadVideoDlg>();
  // v5 is the only lesson of c2.
  ClickItemButton(*dlg, "c2", "v5", "btnVideoDelete");
  EXPECT_EQ(dlg->FindClassNode("c2"), nullptr) << "the emptied class node goes";
  DownloadRecord r;
  EXPECT_FALSE(DownloadRegistry::Get().FindRecord("c2", "v5", r, DT_VIDEO));
  EXPECT_TRUE(CourseDB::Get().GetLesson("c2").empty());
  // After a delete, the main window's status for the item returns to the download text.
  EXPECT_TRUE(WaitFor([&] { return main_.LastStatus("v5") == "下载"; }));
  // Deleting an unfinished item reports one count update, for the video kind.
  EXPECT_EQ(countUpdates, std::vector<int>{DT_VIDEO});

  // The finished v1 goes last. The update count ends at 4 (v5, v2, v3, v4) because v1 adds none.
  for (const char* id : {"v2", "v3", "v4", "v1"}) ClickItemButton(*dlg, "c1", id, "btnVideoDelete");
  EXPECT_EQ(dlg->FindClassNode("c1"), nullptr);
  EXPECT_TRUE(Visible(*dlg, "vLayNoDownVideo"));
  EXPECT_FALSE(Visible(*dlg, "tvVideoDownload"));
  EXPECT_FALSE(Enabled(*dlg, "btnPauseAllVideo"));
  EXPECT_FALSE(Enabled(*dlg, "btnDeleteAllVideo"));
  EXPECT_EQ(countUpdates.size(), 4u) << "the finished item changes no count";
  EXPECT_TRUE(fs::exists(done_)) << "a deleted finished lesson keeps its files";
  CloseDlg(dlg);
}

TEST_F(RestoreTest, SelectionModeDeletesTheCheckedItems) {
  StoreLessons();
  auto dlg = OpenDlg<DownloadVideoDlg>();
  // The first click on delete-all only enters selection mode. The button stays disabled until
  // something is checked, and its text changes.
  ClickControl(*dlg, "btnDeleteAllVideo");
  EXPECT_FALSE(dlg->IsNormalMode());
  EXPECT_TRUE(Visible(*dlg, "btnDeleteCancel"));
  EXPECT_FALSE(Enabled(*dlg, "btnDeleteAllVideo"));
  EXPECT_EQ(dlg->GetPaintManager().FindControl("btnDeleteAllVideo")->GetText(), "删除");
  dui::CTreeNodeUI* c2 = dlg->FindClassNode("c2");
  ASSERT_NE(c2, nullptr);
  ASSERT_TRUE(c2->GetCheckBox()->IsVisible());
  // The check boxes take the skin's named style.
  EXPECT_EQ(c2->GetCheckBox()->GetNormalImage().file, "treenode_check.png");
  // Clicks c2's check box, which also checks its only item, v5.
  win::POINT pt = ScreenCenter(*dlg, c2->GetCheckBox());
  guitest::Click(pt.x, pt.y);
  Settle(100ms);
  EXPECT_TRUE(c2->IsCheck());
  EXPECT_TRUE(dlg->FindItemNode("c2", "v5")->IsCheck()) << "a class carries its items";
  EXPECT_TRUE(Enabled(*dlg, "btnDeleteAllVideo"));
  Screenshot(*dlg, "download_video_selecting");
  // A second click deletes the checked items and returns the window to normal mode.
  ClickControl(*dlg, "btnDeleteAllVideo");
  EXPECT_EQ(dlg->FindClassNode("c2"), nullptr);
  EXPECT_NE(dlg->FindItemNode("c1", "v1"), nullptr);
  EXPECT_TRUE(dlg->IsNormalMode());
  EXPECT_FALSE(Visible(*dlg, "btnDeleteCancel"));
  EXPECT_TRUE(CourseDB::Get().GetLesson("c2").empty());

  // Cancelling unchecks and deletes nothing.
  ClickControl(*dlg, "btnDeleteAllVideo");
  // The box is checked directly instead of by a click, only to test that cancel unchecks it.
  dlg->FindItemNode("c1", "v2")->SetCheck(true);
  ClickControl(*dlg, "btnDeleteCancel");
  EXPECT_FALSE(dlg->FindItemNode("c1", "v2")->IsCheck());
  EXPECT_NE(dlg->FindItemNode("c1", "v2"), nullptr);
  CloseDlg(dlg);
}

// ---- Messages from the downloads ------------------------------------------------------------------

TEST_F(RestoreTest, ItemsFollowProgressPauseFailureAndCompletion) {
  auto dlg = OpenDlg<DownloadVideoDlg>();
  // Registers one lesson the same way a started download is: a registry record with this window as
  // its target, class and lesson rows with status "0", and a row in the dialog.
  auto record = [&](const std::string& id, int64_t size) {
    DownloadRecord r;
    r.kind = DT_VIDEO;
    r.classId = "c1";
    r.className = "建设工程经济精讲班";
    r.itemId = id;
    r.displayName = id + ".mp4";
    r.totalSize = size;
    r.folder = dir_ + "/" + id + ".mp4";
    r.window = dlg->GetHWND();
    EXPECT_TRUE(DownloadRegistry::Get().AddRecord(r, DT_VIDEO));
    CourseDB::Get().InsertClass(r.classId, r.className, DT_VIDEO);
    CourseDB::Get().InsertLesson(r.classId, id, r.displayName, "u", std::to_string(size), r.folder, "0");
    dlg->AddItem(r);
    return r;
  };
  // r is a copy, so setting its state does not change the caller's record. wParam carries the
  // percent for progress messages and the result code for result messages (0 success, 1 failure).
  auto post = [&](win::UINT message, int wParam, DownloadRecord r, int32_t state) {
    r.state = state;
    win::PostMessage(dlg->GetHWND(), message, static_cast<win::WPARAM>(wParam), 0, win::MakePayload(r));
  };
  DownloadRecord running = record("第一讲", 350 * kMiB);
  DownloadRecord tiny = record("第二讲", 512);
  DownloadRecord paused = record("第三讲", 100 * kMiB);
  DownloadRecord failed = record("第四讲", 100 * kMiB);
  DownloadRecord done = record("第五讲", 100 * kMiB);
  EXPECT_TRUE(Visible(*dlg, "tvVideoDownload"));
  EXPECT_EQ(ViewOf(*dlg, "c1", "第一讲").status, "等待下载");
  EXPECT_EQ(ViewOf(*dlg, "c1", "第一讲").image.file, "icon_video_start.png");

  post(WM_DOWNLOAD_PROGRESS, 40, running, DS_DOWNLOADING);
  post(WM_DOWNLOAD_PROGRESS, 50, tiny, DS_DOWNLOADING);
  post(WM_DOWNLOAD_PROGRESS, 70, paused, DS_WAITING);  // not running: ignored
  post(WM_DOWNLOAD_RESULT, 1, failed, DS_DOWNLOADING);
  post(WM_DOWNLOAD_RESULT, 0, done, DS_DOWNLOADING);
  dlg->PauseItem("c1", "第三讲");
  // The messages are posted, not sent, so the checks wait until the last posted one has taken
  // effect in the main window.
  ASSERT_TRUE(WaitFor([&] { return main_.LastStatus("第五讲") == "已下载"; }));
  EXPECT_EQ(ViewOf(*dlg, "c1", "第一讲").status, "140MB/350MB");
  EXPECT_EQ(ViewOf(*dlg, "c1", "第一讲").progress, 40);
  // 512 bytes at 50% shows as 0KB/1KB under the text rule tested above.
  EXPECT_EQ(ViewOf(*dlg, "c1", "第二讲").status, "0KB/1KB");
  EXPECT_EQ(ViewOf(*dlg, "c1", "第三讲").status, "已暂停");
  // The paused item stays at 0 because its progress of 70 arrived while it was not running.
  EXPECT_EQ(ViewOf(*dlg, "c1", "第三讲").progress, 0);
  EXPECT_EQ(ViewOf(*dlg, "c1", "第四讲").status, "出错了");
  EXPECT_EQ(ViewOf(*dlg, "c1", "第四讲").image.file, "icon_video_wrong.png");
  EXPECT_EQ(ViewOf(*dlg, "c1", "第五讲").status, "下载完成");
  EXPECT_EQ(ViewOf(*dlg, "c1", "第五讲").image.file, "icon_video_play.png");
  EXPECT_EQ(main_.LastStatus("第四讲"), "下载");
  EXPECT_EQ(main_.LastStatus("第三讲"), "已暂停");
  // Only the two running items report a percent; the ignored 70 never reaches the main window.
  EXPECT_EQ(main_.percents, (std::vector<int>{40, 50}));
  DownloadRecord stored;
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord("c1", "第五讲", stored, DT_VIDEO));
  EXPECT_EQ(stored.state, DS_DONE);
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord("c1", "第三讲", stored, DT_VIDEO));
  EXPECT_EQ(stored.state, DS_PAUSED);
  for (const StoredLesson& row : CourseDB::Get().GetLesson("c1"))
    EXPECT_EQ(row.status, row.vid == "第五讲" ? "4" : "0") << row.vid;
  // Every item except the finished 第五讲 still counts as unfinished.
  EXPECT_EQ(dlg->CountUnfinished(), 4);
  Screenshot(*dlg, "download_video_states");

  // A completion that arrives after its item was deleted leaves it deleted.
  ClickItemButton(*dlg, "c1", "第一讲", "btnVideoDelete");
  // This is a success result for the item that was just deleted.
  post(WM_DOWNLOAD_RESULT, 0, running, DS_DOWNLOADING);
  Settle(200ms);
  EXPECT_FALSE(DownloadRegistry::Get().FindRecord("c1", "第一讲", stored, DT_VIDEO));
  for (const StoredLesson& row : CourseDB::Get().GetLesson("c1")) EXPECT_NE(row.vid, "第一讲");
  EXPECT_EQ(main_.LastStatus("第一讲"), "下载");
  CloseDlg(dlg);
}

// ---- Offline play ------------------------------------------------------------------------------

// A window that stands for an open offline player.
class PlayerStandIn : public win::MessageHandler {
 public:
  // Uses the class name and title that the play code looks for when it searches for an open
  // offline player.
  PlayerStandIn() {
    win::CreateParams p;
    p.className = kLocalPlayerClassName;
    p.title = kLocalPlayerTitle;
    p.width = 200;
    p.height = 120;
    p.x = 600;
    p.y = 300;
    hwnd_ = win::CreateNativeWindow(this, p);
  }
  // The window may already be gone, so it is destroyed only if it still exists.
  ~PlayerStandIn() override {
    if (win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
  }
  // Every message goes to the default handling; the window only needs to exist and be found.
  win::LRESULT HandleMessage(win::Message& msg) override {
    return win::DefWindowProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  }
  win::HWND hwnd_ = nullptr;
};

TEST_F(RestoreTest, PlayRaisesAnOpenPlayerElseOpensThePlaylist) {
  StoreLessons();
  std::unique_ptr<DownloadVideoDlg> dlg;
  {
    PlayerStandIn player;
    ASSERT_NE(player.hwnd_, nullptr);
    // Starts minimized so the test can see that it gets restored.
    win::ShowWindow(player.hwnd_, win::SW_SHOWMINIMIZED);
    dlg = OpenDlg<DownloadVideoDlg>();
    ASSERT_TRUE(win::IsWindowVisible(dlg->GetHWND()));
    ClickItemButton(*dlg, "c1", "v1", "btnVDownloadStatus");
    // While the player exists, the click only restores it and records no play.
    EXPECT_TRUE(played.empty()) << "an open player is only brought forward";
    EXPECT_FALSE(win::IsIconic(player.hwnd_));
  }
  Settle(50ms);
  // The dialog is shown again so the next click lands on it.
  win::ShowWindow(dlg->GetHWND(), win::SW_SHOW);  // as the main window shows it again
  Settle(100ms);
  ClickItemButton(*dlg, "c1", "v1", "btnVDownloadStatus");
  ASSERT_EQ(played.size(), 1u);
  // The playlist written by StoreLessons inside the finished lesson's folder.
  EXPECT_EQ(played[0].m3u8Path, done_ + "/v1_0.m3u8");
  EXPECT_EQ(played[0].videoId, "v1");
  EXPECT_EQ(played[0].classId, "c1");
  EXPECT_EQ(played[0].displayName, "第一讲.mp4");

  // With the folder gone, playing shows a tip and records nothing new.
  fs::remove_all(done_);
  ClickItemButton(*dlg, "c1", "v1", "btnVDownloadStatus");
  EXPECT_EQ(played.size(), 1u);
  EXPECT_EQ(tips, std::vector<std::string>{"文件不存在"});
  CloseDlg(dlg);
}

TEST_F(DownloadWindowsTest, ProbeReadsEncryptedPlaylistsAndLogsBrokenOnes) {
  const std::string key = dir_ + "/enc.key";
  // The key is 16 bytes, the size HLS AES-128 encryption uses.
  std::ofstream(key, std::ios::binary) << "0123456789abcdef";
  // ffmpeg's key info file takes the key URI on the first line and the key file path on the
  // second.
  std::ofstream(dir_ + "/keyinfo") << "enc.key\n" << key << "\n";
  const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=2:size=160x90:rate=10 "
                          "-c:v libx264 -g 10 -f hls -hls_time 1 -hls_playlist_type vod -hls_key_info_file '" +
                          dir_ + "/keyinfo' '" + dir_ + "/v1_0.m3u8'";
  // ffmpeg must be on PATH. This builds a 2-second encrypted HLS playlist with 1-second segments,
  // and system returns 0 on success.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // 0 means the probe could read the encrypted media.
  EXPECT_EQ(ProbeLocalMedia(dir_ + "/v1_0.m3u8"), 0);

  // A playlist cut short names a segment that is not there: the probe fails, playing goes on.
  std::ofstream(dir_ + "/v1_0.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nmissing0.ts\n";
  EXPECT_LT(ProbeLocalMedia(dir_ + "/v1_0.m3u8"), 0);
  DownloadRecord r;
  r.itemId = "v1";
  r.folder = dir_;
  // The playlist path is built from the folder and the item id, dir_/v1_0.m3u8.
  PlayLocalVideo(r);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].m3u8Path, dir_ + "/v1_0.m3u8");
}

// ---- Handout jobs against the demo school --------------------------------------------------------

class HandoutJobTest : public DownloadWindowsTest {
 protected:
  // totalSize is in KiB, matching the stored sizes of handouts.
  DownloadRecord Handout(const std::string& id, const std::string& url, int64_t kib, win::HWND window) {
    DownloadRecord r;
    r.kind = DT_DOCUMENT;
    r.classId = "10101";
    r.className = "建设工程经济精讲班";
    r.itemId = id;
    r.displayName = id + ".bin";
    r.url = url;
    r.folder = dir_ + "/" + id + ".bin";
    r.totalSize = kib;
    r.window = window;
    return r;
  }
  // Registers and starts a handout as the main window does.
  void Start(DownloadDocDlg& dlg, const DownloadRecord& r) {
    // The record is registered, shown and stored before the download starts, so the start finds it
    // in all three places.
    ASSERT_TRUE(DownloadRegistry::Get().AddRecord(r, DT_DOCUMENT));
    dlg.AddItem(r);
    CourseDB::Get().InsertClass(r.classId, r.className, DT_DOCUMENT);
    CourseDB::Get().InsertDocment(r.classId, r.itemId, r.displayName, r.url, std::to_string(r.totalSize), r.folder);
    dlg.StartNewDownload(r);
  }
};

TEST_F(HandoutJobTest, PausedDuringTransferStaysPausedThenResumesToTheEnd) {
  ASSERT_FALSE(Server().BaseUrl().empty());
  auto dlg = OpenDlg<DownloadDocDlg>();
  const int64_t bytes = 200 * kMiB;
  // The byte count in the path sets the file's size. 200 MiB gives 204800 KiB stored.
  DownloadRecord r = Handout("big", Server().BaseUrl() + "/files/big/" + std::to_string(bytes) + ".bin",
                             bytes / 1024, dlg->GetHWND());
  Start(*dlg, r);
  // A started handout shows the pause icon at once.
  EXPECT_EQ(ViewOf(*dlg, r.classId, r.itemId).image.file, "icon_video_pause.png");
  // Waits for the first progress report so the pause happens mid-transfer.
  ASSERT_TRUE(WaitFor([&] { return !main_.percents.empty(); }, 20000ms));
  ClickItemButton(*dlg, r.classId, r.itemId, "btnVDownloadStatus");
  EXPECT_EQ(ViewOf(*dlg, r.classId, r.itemId).status, "已暂停") << "at once";
  // The pause is only settled once the job has also ended and reported the paused status.
  ASSERT_TRUE(WaitFor([&] { return main_.statuses.size() >= 3 && main_.LastStatus("big") == "已暂停"; }, 20000ms));
  Settle(300ms);
  EXPECT_EQ(ViewOf(*dlg, r.classId, r.itemId).status, "已暂停") << "result 3 keeps the paused look";
  // The partial file stays on disk for the resume.
  const auto partial = fs::file_size(r.folder);
  EXPECT_LT(partial, static_cast<uintmax_t>(bytes));

  // A click on a paused item first shows it as waiting, then resumes it.
  ClickItemButton(*dlg, r.classId, r.itemId, "btnVDownloadStatus");
  EXPECT_EQ(ViewOf(*dlg, r.classId, r.itemId).status, "等待下载");
  ASSERT_TRUE(WaitFor([&] { return main_.LastStatus("big") == "已下载"; }, 60000ms));
  ItemView v = ViewOf(*dlg, r.classId, r.itemId);
  EXPECT_EQ(v.status, "下载完成");
  EXPECT_EQ(v.image.file, "icon_file_downloaded.png");
  // An exact size shows that the transfer continued from the partial file.
  EXPECT_EQ(fs::file_size(r.folder), static_cast<uintmax_t>(bytes)) << "resumed, not restarted or doubled";
  EXPECT_EQ(dlg->CountUnfinished(), 0);
  CloseDlg(dlg);
}

TEST_F(HandoutJobTest, DeletedDuringTransferReturnsTheButtonToDownload) {
  auto dlg = OpenDlg<DownloadDocDlg>();
  const int64_t bytes = 200 * kMiB;
  DownloadRecord r = Handout("gone", Server().BaseUrl() + "/files/big/" + std::to_string(bytes) + ".bin",
                             bytes / 1024, dlg->GetHWND());
  Start(*dlg, r);
  ASSERT_TRUE(WaitFor([&] { return !main_.percents.empty(); }, 20000ms));
  // Counts the statuses already reported, so the two caused by the delete can be waited for.
  const size_t before = main_.statuses.size();
  ClickItemButton(*dlg, r.classId, r.itemId, "btnVideoDelete");
  // The deleted handout was the only item, so the placeholder returns.
  EXPECT_TRUE(Visible(*dlg, "vLayNoDownVideo"));
  ASSERT_TRUE(WaitFor([&] { return main_.statuses.size() >= before + 2; }, 20000ms))
      << "the delete and the job's end both report";
  EXPECT_EQ(main_.LastStatus("gone"), "下载");
  EXPECT_TRUE(CourseDB::Get().GetDocment("10101").empty());
  EXPECT_TRUE(fs::exists(r.folder)) << "a deleted handout's file stays on disk";
  CloseDlg(dlg);
}

TEST_F(HandoutJobTest, AFailedTransferShowsTheErrorAndDropsThePartialFile) {
  auto dlg = OpenDlg<DownloadDocDlg>();
  // Arranges a failure on the next request for this handout's path.
  ASSERT_FALSE(Server().Admin("/admin/fault?prefix=/files/handouts/1010102&kind=drop&count=1&value=4000").empty());
  DownloadRecord r = Handout("1010102", Server().SignedUrl("/files/handouts/1010102.pdf"), 180, dlg->GetHWND());
  Start(*dlg, r);
  ASSERT_TRUE(WaitFor([&] { return main_.LastStatus("1010102") == "下载"; }, 20000ms));
  ItemView v = ViewOf(*dlg, r.classId, r.itemId);
  EXPECT_EQ(v.status, "出错了");
  EXPECT_EQ(v.image.file, "icon_video_wrong.png");
  // The failed transfer removes its partial file.
  EXPECT_FALSE(fs::exists(r.folder));
  Screenshot(*dlg, "download_doc_failed");

  // Started again, it downloads from the beginning.
  ClickItemButton(*dlg, r.classId, r.itemId, "btnVDownloadStatus");
  ASSERT_TRUE(WaitFor([&] { return main_.LastStatus("1010102") == "已下载"; }, 20000ms));
  // 180 KiB stored gives 184320 bytes.
  EXPECT_EQ(fs::file_size(r.folder), 180u * 1024);
  CloseDlg(dlg);
}

}  // namespace
