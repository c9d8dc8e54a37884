// A lesson downloaded by the client, the client killed with SIGKILL in the middle,
// started again: the download comes back waiting, resumes from the window, finishes,
// and plays offline with the demo school stopped. The "client" that is killed is this
// program run again with a filter that selects its disabled child test.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "download_windows_env.h"
#include "support/download_windows_gui_env.h"
#include "gui_input.h"
#include "gui_window.h"
#include "shell/sysinfo.h"
#include "support/demo_server.h"
#include "win/window.h"
#include "windows/download_video_dlg.h"
#include "windows/play_local_video.h"

extern char** environ;

namespace {

using namespace dlwintest;
using namespace std::chrono_literals;
using guitest::Settle;
using guitest::WaitFor;

const std::string kVid = "7c2e1d3b0f4e5a6b9d8c2f3e4a5b6c7d";  // the three-minute lesson

std::string ExecutablePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// A child run (the client that is killed) keeps its parent's runtime folder.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new DownloadWindowsGuiEnvironment("download_restart_test", getenv("QALM_DLWIN_CHILD_DATA") == nullptr));

// The VOD service of the client points at the demo school.
void UseSchool(const DemoServer& server) {
  setenv("QALM_API_HOST", server.BaseUrl().c_str(), 1);
  const std::string exe = ExecutablePath();
  std::ofstream(exe.substr(0, exe.rfind('/')) + "/encryptedApp.dat")
      << "endpoint=" << server.BaseUrl() << "\nappKey=test-app\n";
}

std::unique_ptr<DownloadVideoDlg> OpenVideoDlg() {
  auto dlg = std::make_unique<DownloadVideoDlg>();
  win::HWND hwnd = dlg->Create(nullptr, "岚禾网校", win::WS_OVERLAPPEDWINDOW, 0);
  win::MoveWindow(hwnd, 100, 40, 360, 638);
  win::ShowWindow(hwnd, win::SW_SHOW);
  Settle();
  return dlg;
}

void ClickStatus(DownloadVideoDlg& dlg, const std::string& classId) {
  dui::CTreeNodeUI* item = dlg.FindItemNode(classId, kVid);
  ASSERT_NE(item, nullptr);
  auto* button = dlg.GetPaintManager().FindSubControlByName(item, "btnVDownloadStatus");
  ASSERT_NE(button, nullptr);
  win::ShowWindow(dlg.GetHWND(), win::SW_SHOW);
  const win::POINT pt = guitest::ScreenCenter(dlg.GetHWND(), button);
  guitest::Click(pt.x, pt.y);
  Settle(100ms);
}

std::string StatusOf(DownloadVideoDlg& dlg, const std::string& classId) {
  dui::CTreeNodeUI* item = dlg.FindItemNode(classId, kVid);
  return item ? dlg.GetPaintManager().FindSubControlByName(item, "lbProgContent")->GetText() : "";
}

// The client that gets killed: registers the lesson as the main window does, starts
// it and says so once bytes arrive, then keeps running until it is killed.
TEST(DownloadChild, DISABLED_DownloadUntilKilled) {
  const std::string data = getenv("QALM_DLWIN_CHILD_DATA");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  gLoginAccount = "student";
  setenv("QALM_API_HOST", getenv("QALM_DLWIN_CHILD_API"), 1);
  MainWindowStandIn main;
  SetDownloadMainWindow(main.Handle());
  auto dlg = OpenVideoDlg();
  DownloadRecord r;
  r.kind = DT_VIDEO;
  r.classId = "10101";
  r.className = "建设工程经济精讲班";
  r.itemId = kVid;
  r.displayName = "第二讲.mp4";
  r.url = "u";
  r.totalSize = 1;  // the widget's progress is a percentage; the size is shown only
  r.folder = data + "/download/第二讲.mp4";
  r.window = dlg->GetHWND();
  ASSERT_TRUE(DownloadRegistry::Get().AddRecord(r, DT_VIDEO));
  dlg->AddItem(r);
  dlg->StartNewDownload(r);
  CourseDB::Get().InsertClass(r.classId, r.className, DT_VIDEO);
  CourseDB::Get().InsertLesson(r.classId, r.itemId, r.displayName, r.url, "1", r.folder, "0");
  ASSERT_TRUE(WaitFor([&] { return !main.percents.empty() && main.percents.back() > 0; }, 60000ms));
  std::ofstream(data + "/child-downloading") << "1";
  WaitFor([] { return false; }, 120000ms);
}

TEST_F(DownloadWindowsTest, KilledMidDownloadResumesAfterRestartAndPlaysOffline) {
  auto server = std::make_unique<DemoServer>();
  ASSERT_TRUE(server->Start());
  UseSchool(*server);

  // The first run, killed while the lesson downloads; slow segments keep it downloading.
  ASSERT_FALSE(server->Admin("/admin/fault?prefix=/vod/media/" + kVid + "/&kind=delay&count=100000&value=150").empty());
  setenv("QALM_DLWIN_CHILD_DATA", dir_.c_str(), 1);
  setenv("QALM_DLWIN_CHILD_API", server->BaseUrl().c_str(), 1);
  std::string exe = ExecutablePath();
  std::string filter = "--gtest_filter=DownloadChild.DISABLED_DownloadUntilKilled";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* args[] = {exe.data(), filter.data(), disabled.data(), nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, exe.c_str(), nullptr, nullptr, args, environ), 0);
  unsetenv("QALM_DLWIN_CHILD_DATA");
  const bool downloading = WaitFor([&] { return fs::exists(dir_ + "/child-downloading"); }, 90000ms);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(downloading) << "the first run never downloaded";
  server->Admin("/admin/clear");
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string folder = dir_ + "/download/第二讲.mp4";
  EXPECT_FALSE(fs::exists(folder + "/" + kVid + "_0.m3u8")) << "killed before the playlist was complete";

  // The restart: the lesson waits; the user starts it from the window.
  CourseDB::Drop();
  DownloadRegistry::Get().Clear();
  auto dlg = OpenVideoDlg();
  ASSERT_EQ(StatusOf(*dlg, "10101"), "等待下载");
  EXPECT_EQ(dlg->CountUnfinished(), 1);
  ClickStatus(*dlg, "10101");
  ASSERT_TRUE(WaitFor([&] { return main_.LastStatus(kVid) == "已下载"; }, 120000ms))
      << "last status " << main_.LastStatus(kVid);
  EXPECT_EQ(StatusOf(*dlg, "10101"), "下载完成");
  const auto rows = CourseDB::Get().GetLesson("10101");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, "4");

  // Offline: the school is gone, the finished lesson still plays.
  server->Stop();
  dlg->SetNormalMode(true);
  ClickStatus(*dlg, "10101");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].m3u8Path, folder + "/" + kVid + "_0.m3u8");
  EXPECT_EQ(ProbeLocalMedia(played[0].m3u8Path), 0) << "the offline files make a whole lesson";
  win::DestroyWindow(dlg->GetHWND());
  Settle(50ms);
}

}  // namespace
