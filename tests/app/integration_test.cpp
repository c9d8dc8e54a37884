// The seams between the windows, wired as the program wires them (WireApplication),
// driven by real input against the demo school: a lesson played from its row reports
// its progress back into the row and the lesson cache; a lesson and a handout
// downloaded from the main window's rows go through the download windows and come
// back as "已下载", then play offline and open in the viewer; an expired login returns
// to the login screen and a new login opens a fresh main window.
#include <gtest/gtest.h>

#include <glib.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "api/account_replies.h"
#include "api/course_replies.h"
#include "api/course_tree.h"
#include "app/app_wiring.h"
#include "app/download_windows_adapter.h"
#include "browser/client_app_browser.h"
#include "download/download_registry.h"
#include "dui/button.h"
#include "dui/list.h"
#include "dui/paint_manager.h"
#include "gui_input.h"
#include "player/background_work.h"
#include "player/lesson_progress.h"
#include "player/local_media_player_wnd.h"
#include "player/open_player.h"
#include "player/player_window_messages.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/registry.h"
#include "shell/settings.h"
#include "storage/thread_pool.h"
#include "storage/user_db.h"
#include "support/demo_server.h"
#include "support/main_window_session.h"
#include "support/school_gui_env.h"
#include "support/utf16_log.h"
#include "support/vod_test_env.h"
#include "vod/service.h"
#include "win/message.h"
#include "win/window.h"
#include "windows/down_set_config.h"
#include "windows/download_video_dlg.h"
#include "windows/download_doc_dlg.h"
#include "windows/learn_progress.h"
#include "windows/lesson_cache.h"
#include "windows/login_back_dlg.h"
#include "windows/login_dlg.h"
#include "windows/login_worker.h"
#include "windows/look_doc_dlg.h"
#include "windows/main_dlg.h"

namespace {

namespace fs = std::filesystem;
using guitest::WaitFor;
using namespace std::chrono_literals;
using namespace schooltest;

// Class 10101 of the demo school: its sixth lesson runs ten minutes and plays the same
// media as its second one, under a video id of its own; its fourth runs one minute; its
// first handout is a small PDF.
const std::string kClassId = "10101";
const std::string kTenMinuteLesson = "10101006";
const std::string kSameMediaLesson = "10101002";
const std::string kOneMinuteLesson = "10101004";
const std::string kHandoutId = "1010101";

std::string TempRoot() {
  static const std::string root = schooltest::MakeTempRoot("integ");
  return root;
}

DemoServer* gServer = nullptr;

class IntegrationEnvironment : public schooltest::MainWindowEnvironment {
 public:
  IntegrationEnvironment() : MainWindowEnvironment("app_integration_test", TempRoot(), "integlog") {}
  void SetUp() override {
    setenv("QALM_VOD_AO", "null", 1);
    dui::CPaintManagerUI::SetInstancePath(QALM_BINARY_DIR "/src/");
    MainWindowEnvironment::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    gServer = Server();
    ASSERT_EQ(GetSettings().apiHost, gServer->BaseUrl());
    // The player's service file beside the executable; the endpoint follows the school.
    vodtest::WriteApplicationFile(gServer->BaseUrl());
    vod::SetServiceEndpoint(gServer->BaseUrl());
    ThreadPool::CreateMyThreadPool();
    WireApplication();
  }
  void TearDown() override {
    gSpMainDlg.reset();
    gSpLoginBackDlg.reset();
    UnwireApplication();
    ThreadPool::StopAll();
    gServer = nullptr;
    MainWindowEnvironment::TearDown();
  }
};
const auto* const kEnv =
    static_cast<IntegrationEnvironment*>(::testing::AddGlobalTestEnvironment(new IntegrationEnvironment));

// Today's log of this test program, as UTF-8.
std::string ReadLog() { return kEnv->ReadLog(); }

void ClickControl(win::HWND hwnd, const dui::CControlUI* control) {
  ASSERT_TRUE(control);
  win::POINT p = ScreenCenter(hwnd, control);
  guitest::Click(p.x, p.y);
  guitest::Settle(150ms);
}

void Shot(win::HWND hwnd, const std::string& name) {
  guitest::Settle(300ms);
  if (GdkPixbuf* pb = guitest::Grab(hwnd)) {
    guitest::SavePng(pb, name);
    g_object_unref(pb);
  }
}

class Integration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gServer);
    gServer->Admin("/admin/clear");
    DownloadRegistry::Get().Clear();
    WriteRegValue("lastclassid", kClassId);
    WriteRegValue("lastlessonid", "");
  }
  void TearDown() override {
    for (const char* cls : {LocalMediaPlayerWnd::kClassName, kLookDocDlgClassName})
      while (win::HWND h = win::FindWindow(cls, "")) {
        win::PostMessage(h, win::WM_SYSCOMMAND, win::SC_CLOSE);
        if (!WaitFor([&] { return !win::IsWindow(h); }, 30s)) break;
      }
    WaitFor([] { return PlayersBeingReleased() == 0; }, 30s);
    CloseMainForReal();
    gSpLoginBackDlg.reset();
    WaitFor([] { return !IsLoginWorkerRunning(); }, 20s);
    win::QuitPending();
  }

  static void Login() { LoginThroughApi("zhangsan", "Xuexi2026"); }
  static MainDlg* OpenMain() { return OpenMainWindow(); }
  static void CloseMainForReal() { CloseMainWindowForReal(); }

  static dui::CListUI* LessonList(MainDlg* dlg) { return dlg->Lessons().FindLessonList(kClassId); }

  // The row of lessonId in the class's list, scrolled so its right-hand columns show.
  static dui::CContainerUI* LessonRow(MainDlg* dlg, const std::string& lessonId) {
    const std::vector<LessonInfo>* lessons = LessonCache::Get().Lessons(kClassId);
    dui::CListUI* list = LessonList(dlg);
    if (!lessons || !list) return nullptr;
    for (size_t i = 0; i < lessons->size(); ++i) {
      if ((*lessons)[i].id != lessonId) continue;
      list->EnsureVisible(static_cast<int>(i));
      list->GetList()->SetScrollPos(
          dui::SIZE{list->GetList()->GetScrollRange().cx, list->GetList()->GetScrollPos().cy});
      guitest::Settle(200ms);
      return dynamic_cast<dui::CContainerUI*>(list->GetItemAt(static_cast<int>(i)));
    }
    return nullptr;
  }

  static const LessonInfo* CachedLesson(const std::string& lessonId) {
    const std::vector<LessonInfo>* lessons = LessonCache::Get().Lessons(kClassId);
    if (!lessons) return nullptr;
    for (const LessonInfo& lesson : *lessons)
      if (lesson.id == lessonId) return &lesson;
    return nullptr;
  }

  // The player window that opened, once its first frame showed (after the log's
  // first logFrom bytes).
  static win::HWND WaitForPlayingPlayer(size_t logFrom) {
    win::HWND player = nullptr;
    WaitFor(
        [&] {
          player = win::FindWindow(LocalMediaPlayerWnd::kClassName, "岚禾网校");
          return player && ReadLog().find("首帧事件", logFrom) != std::string::npos;
        },
        30s);
    return player && ReadLog().find("首帧事件", logFrom) != std::string::npos ? player : nullptr;
  }
};

TEST_F(Integration, ALessonPlayedFromItsRowReportsItsProgressIntoTheRowAndTheCache) {
  Login();
  MainDlg* dlg = OpenMain();
  ASSERT_TRUE(dlg);
  ASSERT_EQ(dlg->CurrentClassId(), kClassId);
  dui::CContainerUI* row = LessonRow(dlg, kTenMinuteLesson);
  ASSERT_TRUE(row);
  dui::CControlUI* progress = row->FindSubControl("learnProgress");
  ASSERT_TRUE(progress);
  const std::string before = progress->GetText();
  dui::CContainerUI* sameMediaRow = LessonRow(dlg, kSameMediaLesson);
  ASSERT_TRUE(sameMediaRow);
  dui::CControlUI* sameMediaProgress = sameMediaRow->FindSubControl("learnProgress");
  ASSERT_TRUE(sameMediaProgress);
  const std::string sameMediaBefore = sameMediaProgress->GetText();
  ASSERT_TRUE(CachedLesson(kSameMediaLesson));
  const std::string sameMediaLearned = CachedLesson(kSameMediaLesson)->learned_duration;
  row = LessonRow(dlg, kTenMinuteLesson);

  // The row's play button opens the player window on the lesson; it plays a moment.
  const size_t logFrom = ReadLog().size();
  ClickControl(dlg->GetHWND(), row->FindSubControl("btnVideoPlay"));
  win::HWND playerWnd = WaitForPlayingPlayer(logFrom);
  ASSERT_TRUE(playerWnd) << "no playing player window";
  guitest::Settle(2500ms);
  Shot(playerWnd, "integration_player");

  // Closed as its title bar's close button closes it: the report reaches the row and
  // the cache.
  win::PostMessage(playerWnd, WM_PLAYER_CLOSE);
  ASSERT_TRUE(WaitFor([&] { return !win::IsWindow(playerWnd); }, 30s));
  ASSERT_TRUE(WaitFor([&] { return progress->GetText() != before; }, 10s)) << progress->GetText();
  const LessonInfo* cached = CachedLesson(kTenMinuteLesson);
  ASSERT_TRUE(cached);
  const int64_t learned = std::stoll(cached->learned_duration);
  EXPECT_GE(learned, 1);
  EXPECT_LE(learned, 60);
  dui::CLabelUI expected;
  FormatLearnProgress(&expected, 600, learned);
  EXPECT_EQ(progress->GetText(), expected.GetText());
  // The row says "正在观看" and the school holds the seconds too.
  ClassDetail detail;
  ASSERT_TRUE(ParseMyCourseList(kClassId, detail));
  for (const LessonInfo& lesson : detail.lessons)
    if (lesson.id == kTenMinuteLesson) {
      EXPECT_EQ(lesson.learned_duration, cached->learned_duration);
    }
  EXPECT_EQ(row->GetItemAt(2)->GetText(), "正在观看");
  // Only the played lesson's row and cache entry: not those of the lesson on the same media.
  EXPECT_EQ(sameMediaProgress->GetText(), sameMediaBefore);
  EXPECT_EQ(CachedLesson(kSameMediaLesson)->learned_duration, sameMediaLearned);
  EXPECT_EQ(sameMediaRow->GetItemAt(2)->GetText(), "");
  Shot(dlg->GetHWND(), "integration_progress_row");
}

TEST_F(Integration, LessonAndHandoutDownloadedFromTheRowsPlayOfflineAndOpenInTheViewer) {
  Login();
  // Downloads go to a chosen folder without asking.
  const std::string folder = TempRoot() + "downloads/";
  fs::create_directories(folder);
  DownSetConfig config = DownSetConfig::Defaults(GetDownloadDir());
  config.prevDown = false;
  config.specifyDown = true;
  config.specifyDownDir = folder;
  config.downAck = 1;
  fs::create_directories(fs::path(DownSetConfigPath()).parent_path());
  ASSERT_TRUE(WriteDownSetConfig(DownSetConfigPath(), gLoginAccount, config)) << DownSetConfigPath();

  MainDlg* dlg = OpenMain();
  ASSERT_TRUE(dlg);
  // Both download windows exist, hidden, owned by the main window.
  DownloadVideoDlg* videoDlg = CurrentDownloadVideoDlg();
  DownloadDocDlg* docDlg = CurrentDownloadDocDlg();
  ASSERT_TRUE(videoDlg && docDlg);
  EXPECT_EQ(dlg->Companions().DownloadVideoDlg(), videoDlg->GetHWND());
  EXPECT_FALSE(win::IsWindowVisible(videoDlg->GetHWND()));

  // The lesson's download button: the video window gets the item, the row follows it.
  dui::CContainerUI* row = LessonRow(dlg, kOneMinuteLesson);
  ASSERT_TRUE(row);
  dui::CControlUI* down = row->FindSubControl("btnVideoDown");
  ASSERT_EQ(down->GetText(), "下载");
  ClickControl(dlg->GetHWND(), down);
  const LessonInfo* lesson = CachedLesson(kOneMinuteLesson);
  ASSERT_TRUE(lesson);
  ASSERT_TRUE(WaitFor([&] { return videoDlg->FindItemNode(kClassId, lesson->video) != nullptr; }, 20s));
  ASSERT_TRUE(WaitFor([&] { return down->GetText() == "已下载"; }, 120s)) << down->GetText();
  EXPECT_FALSE(down->IsEnabled());
  EXPECT_EQ(videoDlg->CountUnfinished(), 0);
  EXPECT_FALSE(dlg->GetPaintManager().FindControl("lbVideoDownCount")->IsVisible());
  DownloadRecord record;
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord(kClassId, lesson->video, record, DT_VIDEO));
  EXPECT_EQ(record.state, DS_DONE);
  EXPECT_EQ(record.folder.rfind(folder, 0), 0u) << record.folder;

  // The video window's manager button shows it beside the main window.
  ClickControl(dlg->GetHWND(), dlg->GetPaintManager().FindControl("btnDownloadVideoMgr"));
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(videoDlg->GetHWND()); }));
  Shot(videoDlg->GetHWND(), "integration_download_video_window");
  win::ShowWindow(videoDlg->GetHWND(), win::SW_HIDE);

  // The handout tab: download the first handout, then open it.
  ClickControl(dlg->GetHWND(), dlg->GetPaintManager().FindControl("optJiangYiList"));
  dui::CControlUI* docDown = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    docDown = dlg->GetPaintManager().FindControl("btnDocDown");
    return docDown && docDown->IsVisible();
  }));
  auto* docRow = dynamic_cast<dui::CContainerUI*>(docDown->GetParent());
  while (docRow && docRow->GetUserData() != kHandoutId && docRow->GetParent())
    docRow = dynamic_cast<dui::CContainerUI*>(docRow->GetParent());
  ASSERT_TRUE(docRow) << "the first handout row";
  ClickControl(dlg->GetHWND(), docDown);
  ASSERT_TRUE(WaitFor([&] { return docDown->GetText() == "已下载"; }, 60s)) << docDown->GetText();
  ASSERT_TRUE(docDlg->FindItemNode(kClassId, kHandoutId));
  DownloadRecord handout;
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord(kClassId, kHandoutId, handout, DT_DOCUMENT));
  EXPECT_TRUE(fs::is_regular_file(handout.folder)) << handout.folder;
  Shot(dlg->GetHWND(), "integration_handout_downloaded");
  ClickControl(dlg->GetHWND(), docRow->FindSubControl("btnDocLook"));
  win::HWND viewer = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (viewer = win::FindWindow(kLookDocDlgClassName, "")) != nullptr; }, 20s));
  Shot(viewer, "integration_handout_viewer");
  // The viewer covers the main window: closed before the lesson tab is used again.
  win::PostMessage(viewer, win::WM_SYSCOMMAND, win::SC_CLOSE);
  ASSERT_TRUE(WaitFor([&] { return !win::IsWindow(viewer); }, 10s));

  // Back on the lesson tab, the downloaded lesson plays offline.
  ClickControl(dlg->GetHWND(), dlg->GetPaintManager().FindControl("optVideoList"));
  row = LessonRow(dlg, kOneMinuteLesson);
  ASSERT_TRUE(row);
  const size_t logFrom = ReadLog().size();
  ClickControl(dlg->GetHWND(), row->FindSubControl("btnVideoPlay"));
  win::HWND player = WaitForPlayingPlayer(logFrom);
  ASSERT_TRUE(player) << "the downloaded lesson does not play: " << ReadLog().substr(logFrom);
  EXPECT_NE(ReadLog().find("LocalMediaPlayerWnd：开始播离线线视频", logFrom), std::string::npos);
  Shot(player, "integration_offline_player");
}

TEST_F(Integration, AnExpiredLoginReturnsToTheLoginScreenAndANewLoginOpensAFreshWindow) {
  WriteRegValue("user", "");
  WriteRegValue("autoLogin", "0");
  CourseTree::Get().Clear();
  ASSERT_TRUE(CreateLoginBackDlg());
  LoginBackDlg* back = gSpLoginBackDlg.get();
  LoginDlg* form = back->GetLoginDlg();
  ASSERT_TRUE(form);
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(form->GetHWND()); }));
  guitest::Settle(300ms);

  auto login = [&] {
    for (const auto& field : {std::pair<const char*, const char*>{"usrname", "zhangsan"}, {"pass", "Xuexi2026"}}) {
      // Named copies: clang does not let a lambda capture a structured binding.
      const char* name = field.first;
      const char* text = field.second;
      dui::CControlUI* edit = form->GetPaintManager().FindControl(name);
      edit->SetText("");
      ClickControl(form->GetHWND(), edit);
      guitest::TypeText(text);
      ASSERT_TRUE(WaitFor([&] { return edit->GetText() == text; })) << name;
    }
    ClickControl(form->GetHWND(), form->GetPaintManager().FindControl("login"));
  };

  // The login hands over to the main window.
  login();
  ASSERT_TRUE(WaitFor([] { return gSpMainDlg && win::IsWindowVisible(gSpMainDlg->GetHWND()); }, 30s));
  MainDlg* dlg = gSpMainDlg.get();
  EXPECT_FALSE(win::IsWindowVisible(back->GetHWND()));
  guitest::Settle(300ms);

  // The school ends the login; the next class needs myClass and meets it.
  ASSERT_FALSE(gServer->Admin("/admin/fault?prefix=/api/user/myClass&kind=expired&count=1").empty());
  dui::CTreeViewUI* tree = dlg->Companions().Tree()->GetTreeView();
  dui::CTreeNodeUI* other = nullptr;
  for (int i = 0; i < tree->GetCount() && !other; ++i) {
    auto* node = dynamic_cast<dui::CTreeNodeUI*>(tree->GetItemAt(i));
    if (node && node->GetUserData() == "10103") other = node;
  }
  ASSERT_TRUE(other);
  win::HWND mainWnd = dlg->GetHWND();
  ClickControl(dlg->Companions().TreeWindow(), other);
  EXPECT_TRUE(WaitFor([] { return win::FindWindow("MessageBoxDlgClass", "tip") != nullptr; }, 3000ms));
  ASSERT_TRUE(WaitFor([&] { return !win::IsWindow(mainWnd); }, 10s));
  EXPECT_FALSE(gSpMainDlg);
  EXPECT_FALSE(win::QuitPending()) << "the program keeps running";
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(back->GetHWND()) && win::IsWindowVisible(form->GetHWND()); }));
  EXPECT_EQ(CurrentDownloadVideoDlg(), nullptr);
  Shot(back->GetHWND(), "integration_back_to_login");

  // Logging in again opens a new main window with its tree and lessons.
  login();
  ASSERT_TRUE(WaitFor([] { return gSpMainDlg && win::IsWindowVisible(gSpMainDlg->GetHWND()); }, 30s));
  guitest::Settle(300ms);
  EXPECT_GT(gSpMainDlg->Companions().Tree()->GetTreeView()->GetCount(), 5);
  EXPECT_TRUE(CurrentDownloadVideoDlg());
  UserDB::Get().DeleteUser("zhangsan");
}

}  // namespace
