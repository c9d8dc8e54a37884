// The main window against the demo school on a real X server: start-up, the course
// tree and class selection, lesson lists and their rows, playing, pages, tray and
// menu, close to the tray, the expired login and the real close. Screenshots go to
// the build folder's "screenshots".
#include <gtest/gtest.h>

#include <glib.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "api/account_replies.h"
#include "api/course_replies.h"
#include "api/course_tree.h"
#include "api/network.h"
#include "api/user_token.h"
#include "browser/cef_control_base.h"
#include "browser/client_app_browser.h"
#include "download/download_registry.h"
#include "dui/list.h"
#include "dui/list_header.h"
#include "dui/menu_wnd.h"
#include "dui/paint_manager.h"
#include "gui_input.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/registry.h"
#include "shell/settings.h"
#include "support/demo_server.h"
#include "support/main_window_session.h"
#include "support/school_gui_env.h"
#include "support/utf16_log.h"
#include "web/browser.h"
#include "win/message.h"
#include "win/window.h"
#include "windows/lesson_cache.h"
#include "windows/main_dlg.h"
#include "windows/main_messages.h"

namespace {

using guitest::WaitFor;
using namespace std::chrono_literals;
using namespace schooltest;

std::string TempRoot() {
  static const std::string root = schooltest::MakeTempRoot("mainwin");
  return root;
}

// Recorded playbacks instead of the player windows.
struct FakePlayback : LessonPlayback {
  std::vector<std::pair<std::string, LessonInfo>> online;
  std::vector<DownloadRecord> local;
  void PlayOnline(const std::string& classId, const LessonInfo& lesson) override { online.emplace_back(classId, lesson); }
  void PlayLocal(const DownloadRecord& record) override { local.push_back(record); }
};

DemoServer* gServer = nullptr;
std::shared_ptr<FakePlayback> gPlayback;
int gReturnsToLogin = 0;

class Environment : public schooltest::MainWindowEnvironment {
 public:
  Environment() : MainWindowEnvironment("main_window_test", TempRoot(), "mainlog") {}
  void SetUp() override {
    // The no-network case runs this program again in a network namespace of its own,
    // where only loopback (brought up here for the demo school) exists.
    if (std::getenv("QALM_MAINWIN_NO_NETWORK")) {
      ASSERT_EQ(std::system("ip link set lo up"), 0);
    }
    MainWindowEnvironment::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    gServer = Server();
    RouteDiagnosticsToLog();
    gPlayback = std::make_shared<FakePlayback>();
    SetLessonPlayback(gPlayback);
    SetReturnToLoginHandler([] { ++gReturnsToLogin; });
  }
  void TearDown() override {
    gServer = nullptr;
    MainWindowEnvironment::TearDown();
  }
};
const auto* const kEnv = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

std::string ReadLog() { return kEnv->ReadLog(); }

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gServer);
    gServer->Admin("/admin/clear");
    gPlayback->online.clear();
    gPlayback->local.clear();
    gReturnsToLogin = 0;
    DownloadRegistry::Get().Clear();
    WriteRegValue("lastclassid", "");
    WriteRegValue("lastlessonid", "");
  }
  void TearDown() override { CloseForReal(); }

  static void Login(const std::string& user, const std::string& password) { LoginThroughApi(user, password); }
  static MainDlg* Open() { return OpenMainWindow(); }
  static void CloseForReal() { CloseMainWindowForReal(); }

  static dui::CTreeViewUI* Tree(MainDlg* dlg) { return dlg->Companions().Tree()->GetTreeView(); }

  static std::vector<dui::CTreeNodeUI*> NodesOf(MainDlg* dlg, const std::string& userData) {
    std::vector<dui::CTreeNodeUI*> out;
    dui::CTreeViewUI* tree = Tree(dlg);
    for (int i = 0; i < tree->GetCount(); ++i)
      if (auto* node = dynamic_cast<dui::CTreeNodeUI*>(tree->GetItemAt(i)); node && node->GetUserData() == userData)
        out.push_back(node);
    return out;
  }

  static dui::CControlUI* Find(MainDlg* dlg, const std::string& name) { return dlg->GetPaintManager().FindControl(name); }

  static void ClickNode(MainDlg* dlg, dui::CTreeNodeUI* node) {
    win::POINT pt = ScreenCenter(dlg->Companions().TreeWindow(), node);
    guitest::Click(pt.x, pt.y);
  }

  // A screenshot of the main window with the tree window drawn where it lies.
  static void Screenshot(MainDlg* dlg, const std::string& name) {
    GdkPixbuf* main = guitest::Grab(dlg->GetHWND());
    ASSERT_NE(main, nullptr);
    win::HWND treeWnd = dlg->Companions().TreeWindow();
    if (treeWnd && win::IsWindowVisible(treeWnd)) {
      if (GdkPixbuf* tree = guitest::Grab(treeWnd)) {
        win::RECT mr{}, tr{};
        win::GetWindowRect(dlg->GetHWND(), &mr);
        win::GetWindowRect(treeWnd, &tr);
        int x = tr.left - mr.left, y = tr.top - mr.top;
        int w = std::min(gdk_pixbuf_get_width(tree), gdk_pixbuf_get_width(main) - x);
        int h = std::min(gdk_pixbuf_get_height(tree), gdk_pixbuf_get_height(main) - y);
        if (w > 0 && h > 0) gdk_pixbuf_copy_area(tree, 0, 0, w, h, main, x, y);
        g_object_unref(tree);
      }
    }
    guitest::SavePng(main, name);
    g_object_unref(main);
  }
};

dui::CListUI* VisibleLessonList(MainDlg* dlg) {
  auto* lists = dynamic_cast<dui::CContainerUI*>(dlg->GetPaintManager().FindControl("vlMainVideoList"));
  dui::CListUI* visible = nullptr;
  for (int i = 0; lists && i < lists->GetCount(); ++i)
    if (lists->GetItemAt(i)->IsVisible()) visible = dynamic_cast<dui::CListUI*>(lists->GetItemAt(i));
  return visible;
}

dui::CControlUI* Cell(dui::CListUI* list, int row, int child) {
  auto* r = dynamic_cast<dui::CContainerUI*>(list->GetItemAt(row));
  return r ? r->GetItemAt(child) : nullptr;
}

TEST_F(MainWindowTest, StartsWithTheRememberedClassAndItsCompanionsInPlace) {
  WriteRegValue("lastclassid", "10102");
  Login("zhangsan", "Xuexi2026");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(win::FindWindow("mainDlgClass", "岚禾网校"), dlg->GetHWND());

  // Start-up's log lines in order.
  const std::string log = ReadLog();
  size_t at = 0;
  for (const char* line : {"init gSubjectList data", "init gSubjectList data end", "UpdateCountDownDoc",
                           "LoadDownSetConfig", "InitWindow Complete"}) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found + 1;
  }

  // 800 × 600, centred; the tree panel at +1/+76, 77 shorter.
  win::RECT mr{}, tr{};
  ASSERT_TRUE(win::GetWindowRect(dlg->GetHWND(), &mr));
  EXPECT_EQ(mr.right - mr.left, 800);
  EXPECT_EQ(mr.bottom - mr.top, 600);
  ASSERT_TRUE(win::GetWindowRect(dlg->Companions().TreeWindow(), &tr));
  EXPECT_EQ(tr.left, mr.left + 1);
  EXPECT_EQ(tr.top, mr.top + 76);
  EXPECT_EQ(tr.bottom - tr.top, 600 - 77);
  EXPECT_TRUE(win::IsWindowVisible(dlg->Companions().TreeWindow()));

  // The tree: exams with packages and classes, then single packages and the loose class.
  dui::CTreeViewUI* tree = Tree(dlg);
  ASSERT_GT(tree->GetCount(), 10);
  auto* first = dynamic_cast<dui::CTreeNodeUI*>(tree->GetItemAt(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetFixedHeight(), 60);
  EXPECT_EQ(first->FindSubControl("lbTitle")->GetText(), "一级建造师");
  EXPECT_EQ(first->GetFolderButton()->GetName(), "treeFolder");
  EXPECT_EQ(NodesOf(dlg, "40101").front()->GetTreeLevel(), 0);
  EXPECT_EQ(NodesOf(dlg, "sp01").front()->GetFixedHeight(), 60);

  // The remembered class is selected, highlighted and listed.
  auto nodes = NodesOf(dlg, "10102");
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(dlg->GetCurrentClassNode(), nodes[0]);
  EXPECT_EQ(nodes[0]->GetFixedHeight(), 44);
  EXPECT_EQ(nodes[0]->FindSubControl("lbTitle")->GetTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(nodes[0]->FindSubControl("lbTitle")->GetFont(), 5);
  dui::CListUI* list = VisibleLessonList(dlg);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetUserData(), "10102");
  EXPECT_EQ(list->GetCount(), 22);
  EXPECT_EQ(Cell(list, 0, 3)->GetName(), "lessonDuration");
  EXPECT_EQ(Cell(list, 0, 4)->GetName(), "learnProgress");
  EXPECT_EQ(Cell(list, 0, 4)->GetText(), "未学习");
  EXPECT_EQ(Cell(list, 0, 5)->GetText(), "下载");
  ASSERT_TRUE(LessonCache::Get().Lessons("10102"));
  EXPECT_EQ(LessonCache::Get().Lessons("10102")->size(), 22u);

  // The tree window's own resize moves "wLeft" with it.
  win::MoveWindow(dlg->Companions().TreeWindow(), tr.left, tr.top, 300, tr.bottom - tr.top, true);
  EXPECT_TRUE(WaitFor([&] { return Find(dlg, "wLeft")->GetFixedWidth() == 300; }));
  Screenshot(dlg, "main_course_page");
  // Every attribute text the window applies at run time is one the toolkit takes.
  const std::string after = ReadLog();
  EXPECT_EQ(after.find("dui:"), std::string::npos) << after.substr(after.find("dui:"), 300);
}

TEST_F(MainWindowTest, ExamAndPackageClicksKeepTheClassAndASecondVisitSendsNoRequest) {
  WriteRegValue("lastclassid", "10102");
  Login("zhangsan", "Xuexi2026");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  dui::CTreeNodeUI* classA = NodesOf(dlg, "10102").at(0);
  ASSERT_EQ(dlg->GetCurrentClassNode(), classA);

  // A package node and an exam node only fold and unfold: the class stays current,
  // lit and listed.
  auto* exam = dynamic_cast<dui::CTreeNodeUI*>(Tree(dlg)->GetItemAt(0));
  for (dui::CTreeNodeUI* node : {exam->GetChildNode(0), exam->GetChildNode(0), exam, exam}) {
    ClickNode(dlg, node);
    guitest::Settle(600ms);  // past the double-click time: each press folds or unfolds
    EXPECT_EQ(dlg->GetCurrentClassNode(), classA);
    EXPECT_EQ(classA->FindSubControl("lbTitle")->GetTextColor(), 0xFFFFFFFFu);
    EXPECT_EQ(VisibleLessonList(dlg)->GetUserData(), "10102");
  }
  EXPECT_TRUE(classA->IsShownInTree());

  // Another class by mouse, then back: the first list is shown again without a
  // request (an armed expired-login fault would fire on one).
  dui::CTreeNodeUI* classB = NodesOf(dlg, "10104").at(0);
  ClickNode(dlg, classB);
  ASSERT_TRUE(WaitFor([&] { return dlg->GetCurrentClassNode() == classB; }));
  EXPECT_EQ(classA->FindSubControl("lbTitle")->GetTextColor(), 0xFF4D4D4Du);
  EXPECT_EQ(classA->FindSubControl("lbTitle")->GetFont(), 0);
  ASSERT_FALSE(gServer->Admin("/admin/fault?prefix=/api/user/myClass&kind=expired&count=1").empty());
  ClickNode(dlg, classA);
  ASSERT_TRUE(WaitFor([&] { return dlg->GetCurrentClassNode() == classA; }));
  EXPECT_EQ(VisibleLessonList(dlg)->GetUserData(), "10102");
  EXPECT_EQ(gReturnsToLogin, 0);

  // The next new class meets the fault: tip, back to login, window gone, stores empty.
  win::HWND hwnd = dlg->GetHWND();
  ClickNode(dlg, NodesOf(dlg, "10103").at(0));
  EXPECT_TRUE(WaitFor([&] { return !win::IsWindow(hwnd); }));
  EXPECT_NE(win::FindWindow("MessageBoxDlgClass", "tip"), nullptr) << "the tip outlives the closed window";
  EXPECT_EQ(gReturnsToLogin, 1);
  EXPECT_FALSE(gSpMainDlg) << "the main window object is gone";
  EXPECT_FALSE(win::QuitPending()) << "the application keeps running";
  EXPECT_TRUE(CourseTree::Get().classes.empty() && CourseTree::Get().gpPackage.empty());
  EXPECT_TRUE(UserToken.empty());
  EXPECT_FALSE(LessonCache::Get().Has("10102"));

  // A new login builds a fresh window and tree.
  Login("zhangsan", "Xuexi2026");
  MainDlg* again = Open();
  ASSERT_TRUE(again);
  EXPECT_GT(Tree(again)->GetCount(), 10);
  EXPECT_TRUE(VisibleLessonList(again));
}

TEST_F(MainWindowTest, ClassesOnlyAccountAndASharedClassRememberedTwice) {
  Login("zhangsan", "Xuexi2026");
  CourseTree& courses = CourseTree::Get();
  ClassInfo loose = courses.classes.at(0);
  ClassInfo shared = courses.gpPackage.begin()->second.at(0).subjects.at(0).classes.at(0);
  // Only loose classes: they are root nodes and the first is selected.
  courses.gpPackage.clear();
  courses.singlePackage.clear();
  courses.exams.clear();
  courses.classes = {shared, loose};
  // A remembered value too long for the registry's read reads as none.
  WriteRegValue("lastclassid", std::string(200, '4'));
  {
    MainDlg* dlg = Open();
    ASSERT_TRUE(dlg);
    ASSERT_EQ(Tree(dlg)->GetCount(), 2);
    EXPECT_EQ(dlg->CurrentClassId(), shared.id);
    EXPECT_EQ(NodesOf(dlg, shared.id).at(0)->GetTreeLevel(), 0);
    EXPECT_EQ(NodesOf(dlg, shared.id).at(0)->GetInset().left, 8);
    CloseForReal();
  }

  // The same class under two packages (as the school's data has it), remembered:
  // both match, the last one stays. Exams without names still build.
  Login("zhangsan", "Xuexi2026");
  CourseTree::Get().exams.clear();
  WriteRegValue("lastclassid", shared.id);
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  auto nodes = NodesOf(dlg, shared.id);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(dlg->GetCurrentClassNode(), nodes[1]);
  EXPECT_EQ(Tree(dlg)->GetCurSel(), Tree(dlg)->GetItemIndex(nodes[1]));
  EXPECT_EQ(nodes[0]->FindSubControl("lbTitle")->GetTextColor(), 0xFF4D4D4Du);
  EXPECT_EQ(dynamic_cast<dui::CTreeNodeUI*>(Tree(dlg)->GetItemAt(0))->FindSubControl("lbTitle")->GetText(), "");
}

TEST_F(MainWindowTest, LessonRowsPlayOnlineOrFromADownloadAndShowProgress) {
  WriteRegValue("lastclassid", "10104");
  WriteRegValue("lastlessonid", "");
  Login("zhangsan", "Xuexi2026");
  // A lesson of the class registered for download before its row is built.
  ClassDetail detail;
  ASSERT_TRUE(ParseMyCourseList("10104", detail));
  ASSERT_GE(detail.lessons.size(), 3u);
  DownloadRecord record;
  record.classId = "10104";
  record.itemId = detail.lessons[1].video;
  record.folder = TempRoot() + "missing-folder";
  record.kind = DT_VIDEO;
  ASSERT_TRUE(DownloadRegistry::Get().AddRecord(record, DT_VIDEO));

  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  dui::CListUI* list = VisibleLessonList(dlg);
  ASSERT_TRUE(list);
  EXPECT_EQ(Cell(list, 1, 5)->GetText(), "已下载");
  EXPECT_FALSE(Cell(list, 1, 5)->IsEnabled());
  EXPECT_EQ(list->GetCurSel(), 0) << "no last lesson: row 0";

  // Play row 2 by mouse: selected, marked, played online with its lesson.
  auto* play = dynamic_cast<dui::CContainerUI*>(list->GetItemAt(2))->FindSubControl("btnVideoPlay");
  ASSERT_TRUE(play);
  list->GetList()->SetScrollPos(dui::SIZE{list->GetList()->GetScrollRange().cx, 0});
  guitest::Settle(200ms);
  win::POINT pt = ScreenCenter(dlg->GetHWND(), play);
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return !gPlayback->online.empty(); }));
  EXPECT_EQ(gPlayback->online[0].first, "10104");
  EXPECT_EQ(gPlayback->online[0].second.id, detail.lessons[2].id);
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(Cell(list, 2, 2)->GetText(), "正在观看");
  EXPECT_NE(ReadLog().find("PlayVideoOnLine classid:10104 vid:" + detail.lessons[2].video), std::string::npos);

  // The downloaded lesson's folder is missing: a tip and nothing played.
  auto* play1 = dynamic_cast<dui::CContainerUI*>(list->GetItemAt(1))->FindSubControl("btnVideoPlay");
  pt = ScreenCenter(dlg->GetHWND(), play1);
  guitest::Click(pt.x, pt.y);
  EXPECT_TRUE(WaitFor([&] { return win::FindWindow("MessageBoxDlgClass", "tip") != nullptr; }, 2000ms));
  EXPECT_EQ(gPlayback->online.size(), 1u);
  EXPECT_TRUE(gPlayback->local.empty());
  EXPECT_EQ(Cell(list, 1, 2)->GetText(), "正在观看") << "marked before the copy was checked";
  EXPECT_GT(list->GetList()->GetScrollPos().cx, 0) << "selecting a row keeps the sideways position";

  // A finished download plays locally, with the lesson's duration as resume text.
  std::filesystem::create_directories(record.folder);
  record.state = DS_DONE;
  ASSERT_TRUE(DownloadRegistry::Get().UpdateRecord(record, DT_VIDEO));
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return !gPlayback->local.empty(); }));
  EXPECT_EQ(gPlayback->local[0].resumeText, detail.lessons[1].duration);
  EXPECT_EQ(Cell(list, 1, 2)->GetText(), "正在观看");
  EXPECT_EQ(Cell(list, 2, 2)->GetText(), "");

  // The player's report changes one row's progress and the cache.
  const int64_t duration = std::stoll(detail.lessons[0].duration);
  UpdateLessonProgress("10104", detail.lessons[0].video, duration / 2);
  EXPECT_EQ(Cell(list, 0, 4)->GetText(), std::to_string(duration / 2 * 100 / duration) + "%");
  EXPECT_EQ(Cell(list, 0, 4)->GetUserData(), std::to_string(duration / 2));
  EXPECT_EQ(Cell(list, 3, 4)->GetText(), "未学习");
  EXPECT_EQ(LessonCache::Get().Lessons("10104")->at(0).learned_duration, std::to_string(duration / 2));
}

TEST_F(MainWindowTest, LastWatchedLessonAndAClassWithoutLessons) {
  // lisi's package holds a class without lessons (the reply says so with code 500).
  WriteRegValue("lastclassid", "30103");
  Login("lisi", "Li&si=2026");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  dui::CListUI* list = VisibleLessonList(dlg);
  ASSERT_TRUE(list);
  for (int i = 0; i < list->GetCount(); ++i)
    EXPECT_FALSE(dynamic_cast<dui::IListItemUI*>(list->GetItemAt(i))) << "no lesson rows";
  EXPECT_EQ(gReturnsToLogin, 0);
  bool placeholder = false;
  std::function<void(dui::CControlUI*)> walk = [&](dui::CControlUI* c) {
    if (c->GetText() == "暂无视频") placeholder = true;
    if (auto* container = dynamic_cast<dui::CContainerUI*>(c))
      for (int i = 0; i < container->GetCount(); ++i) walk(container->GetItemAt(i));
  };
  walk(list);
  EXPECT_TRUE(placeholder);
  CloseForReal();

  // A remembered lesson of another class: row 0 selected, the mark on the remembered lesson.
  Login("zhangsan", "Xuexi2026");
  ClassDetail detail;
  ASSERT_TRUE(ParseMyCourseList("10201", detail));
  ASSERT_TRUE(detail.lastLearnLessonId.empty());
  WriteRegValue("lastclassid", "10201");
  WriteRegValue("lastlessonid", detail.lessons.at(3).id);
  dlg = Open();
  ASSERT_TRUE(dlg);
  list = VisibleLessonList(dlg);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_EQ(Cell(list, 3, 2)->GetText(), "上一次观看");
  EXPECT_EQ(Cell(list, 0, 2)->GetText(), "");
}

// Without a network the play button only shows a tip. The machine's network cannot be
// taken away, so the case runs in a child program inside a namespace without one.
TEST_F(MainWindowTest, PlayingWithoutANetworkShowsATip) {
  if (!std::getenv("QALM_MAINWIN_NO_NETWORK")) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "QALM_MAINWIN_NO_NETWORK=1 unshare -n '" + self +
                            "' --gtest_filter=MainWindowTest.PlayingWithoutANetworkShowsATip > /dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    if (rc != 0 && std::system("unshare -n true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no network namespaces here";
    EXPECT_EQ(rc, 0) << "the case failed inside the namespace (run it there by hand to see why)";
    return;
  }
  ASSERT_FALSE(IsNetworkConnected());
  WriteRegValue("lastclassid", "10102");
  Login("zhangsan", "Xuexi2026");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  dui::CListUI* list = VisibleLessonList(dlg);
  ASSERT_TRUE(list);
  list->GetList()->SetScrollPos(dui::SIZE{list->GetList()->GetScrollRange().cx, 0});
  guitest::Settle(200ms);
  auto* play = dynamic_cast<dui::CContainerUI*>(list->GetItemAt(1))->FindSubControl("btnVideoPlay");
  win::POINT pt = ScreenCenter(dlg->GetHWND(), play);
  guitest::Click(pt.x, pt.y);
  EXPECT_TRUE(WaitFor([&] { return win::FindWindow("MessageBoxDlgClass", "tip") != nullptr; }, 2000ms));
  EXPECT_TRUE(gPlayback->online.empty());
  EXPECT_EQ(list->GetCurSel(), 0) << "nothing else happens";
  EXPECT_EQ(Cell(list, 1, 2)->GetText(), "");
}

TEST_F(MainWindowTest, QuestionBankTrayMenuAndCloseToTheNotificationArea) {
  Login("zhangsan", "Xuexi2026");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  win::HWND hwnd = dlg->GetHWND();
  win::HWND treeWnd = dlg->Companions().TreeWindow();
  EXPECT_EQ(dlg->Tray().Icon().GetTooltipText(), "岚禾网校");

  // The question bank tab: the page from WebHost in the browser, the tree hidden.
  win::POINT pt = ScreenCenter(hwnd, Find(dlg, "optMyQuestions"));
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return Find(dlg, "vlQuestions")->IsVisible(); }));
  EXPECT_FALSE(win::IsWindowVisible(treeWnd));
  EXPECT_FALSE(Find(dlg, "hLayLesson")->IsVisible());
  ASSERT_TRUE(dlg->Browser());
  EXPECT_EQ(dlg->Browser()->GetStartUrl(), gServer->BaseUrl() + "/Tiku/index/index.html");
  ASSERT_TRUE(WaitFor([&] {
    web::Browser* b = dlg->Browser()->GetBrowserHost();
    return b && b->GetMainFrameUrl().find("/Tiku/index/index.html") != std::string::npos && dlg->BrowserId() != 0;
  }, 15000ms));
  guitest::Settle(800ms);
  Screenshot(dlg, "main_question_bank");

  // "closebtn" hides everything; the tray shows the window again, the tree stays hidden.
  pt = ScreenCenter(hwnd, Find(dlg, "closebtn"));
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return !win::IsWindowVisible(hwnd); }));
  EXPECT_TRUE(win::IsWindow(hwnd));
  EXPECT_FALSE(win::IsWindowVisible(treeWnd));
  win::PostMessage(hwnd, WM_MAINDLG_TRAY, 0, win::WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(hwnd); }));
  guitest::Settle(200ms);
  EXPECT_FALSE(win::IsWindowVisible(treeWnd));
  win::PostMessage(hwnd, WM_MAINDLG_TRAY, 0, win::WM_LBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return !win::IsWindowVisible(hwnd); }));

  // Hidden in the tray, a second start of the program brings it back.
  const std::string cmd = std::string("'") + QALM_BINARY_DIR + "/src/qalm' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(hwnd); }, 5000ms));

  // Back on the course tab the tree returns.
  pt = ScreenCenter(hwnd, Find(dlg, "optMyCourse"));
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(treeWnd); }));
  EXPECT_TRUE(Find(dlg, "hLayLesson")->IsVisible());

  // The tray menu opens above the cursor; "about" opens one About window, reused.
  guitest::MoveTo(500, 500);
  guitest::Settle(100ms);
  win::PostMessage(hwnd, WM_MAINDLG_TRAY, 0, win::WM_RBUTTONUP);
  ASSERT_TRUE(WaitFor([&] { return dui::CMenuWnd::GetActiveMenu() != nullptr; }));
  dui::CMenuWnd* menu = dui::CMenuWnd::GetActiveMenu();
  EXPECT_EQ(menu->GetOwner(), hwnd);
  win::RECT mr{};
  ASSERT_TRUE(win::GetWindowRect(menu->GetHWND(), &mr));
  EXPECT_EQ(mr.right, 500);
  EXPECT_EQ(mr.bottom, 450);
  dui::CControlUI* about = menu->GetPaintManager().FindControl("about");
  ASSERT_TRUE(about);
  pt = ScreenCenter(menu->GetHWND(), about);
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return win::FindWindow("aboutDlgClass", "关于岚禾网校") != nullptr; }));
  win::HWND aboutWnd = win::FindWindow("aboutDlgClass", "关于岚禾网校");
  win::PostMessage(hwnd, WM_MAINDLG_MENU, 0, 0, win::MakePayload(std::string("about")));
  guitest::Settle(300ms);
  EXPECT_EQ(win::FindWindow("aboutDlgClass", "关于岚禾网校"), aboutWnd);
  EXPECT_TRUE(win::IsWindowVisible(aboutWnd));
  // Any other item does nothing.
  win::PostMessage(hwnd, WM_MAINDLG_MENU, 0, 0, win::MakePayload(std::string("nothing")));
  guitest::Settle(100ms);
  EXPECT_TRUE(win::IsWindowVisible(hwnd));

  // "exit": the real close, which closes the About window and ends the loop.
  win::PostMessage(hwnd, WM_MAINDLG_MENU, 0, 0, win::MakePayload(std::string("exit")));
  ASSERT_TRUE(PumpUntil([&] { return !win::IsWindow(hwnd); }));
  EXPECT_TRUE(win::QuitPending());
  EXPECT_FALSE(win::IsWindow(aboutWnd));
  EXPECT_FALSE(win::IsWindow(treeWnd));
  EXPECT_TRUE(UserToken.empty());
  win::RunMessageLoop();
  gSpMainDlg.reset();
}

TEST_F(MainWindowTest, NoCoursePageAndMaximisedLayout) {
  Login("wangwu", "Wangwu123");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(Find(dlg, "vLayNoLesson")->IsVisible());
  EXPECT_FALSE(Find(dlg, "hLayLesson")->IsVisible());
  EXPECT_FALSE(win::IsWindowVisible(dlg->Companions().TreeWindow()));
  EXPECT_EQ(Tree(dlg)->GetCount(), 0);
  Screenshot(dlg, "main_no_course");
  // The course tab keeps the no-course page.
  win::POINT pt = ScreenCenter(dlg->GetHWND(), Find(dlg, "optMyQuestions"));
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return Find(dlg, "vlQuestions")->IsVisible(); }));
  pt = ScreenCenter(dlg->GetHWND(), Find(dlg, "optMyCourse"));
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return Find(dlg, "vLayNoLesson")->IsVisible(); }));
  CloseForReal();

  // Maximised, the lesson list is wide enough for every column; at 800 it scrolls sideways.
  WriteRegValue("lastclassid", "10101");
  Login("zhangsan", "Xuexi2026");
  dlg = Open();
  ASSERT_TRUE(dlg);
  dui::CListUI* list = VisibleLessonList(dlg);
  ASSERT_TRUE(list);
  EXPECT_GT(list->GetList()->GetScrollRange().cx, 0);
  dui::CControlUI* headerPlay = list->GetHeader()->GetItemAt(6);
  auto* play0 = dynamic_cast<dui::CContainerUI*>(list->GetItemAt(0))->FindSubControl("btnVideoPlay");
  const int headerBefore = headerPlay->GetPos().left, rowBefore = play0->GetPos().left;
  list->GetList()->SetScrollPos(dui::SIZE{60, 0});
  guitest::Settle(200ms);
  EXPECT_EQ(headerPlay->GetPos().left, headerBefore - 60);
  EXPECT_EQ(play0->GetPos().left, rowBefore - 60);
  list->GetList()->SetScrollPos(dui::SIZE{0, 0});
  guitest::Settle(200ms);

  // Scrolled sideways by the user (a click on the scroll bar's track, right of its
  // thumb): the column titles move with the columns and never cover one another.
  dui::CControlUI* nameTitle = list->GetHeader()->GetItemAt(1);
  dui::CControlUI* durationTitle = list->GetHeader()->GetItemAt(3);
  ASSERT_EQ(nameTitle->GetText(), "视频名称");
  ASSERT_EQ(durationTitle->GetText(), "视频时长");
  auto* title0 = dynamic_cast<dui::CContainerUI*>(list->GetItemAt(0))->GetItemAt(1);
  const int nameBefore = nameTitle->GetPos().left, title0Before = title0->GetPos().left;
  dui::CControlUI* hbar = list->GetList()->GetHorizontalScrollBar();
  ASSERT_TRUE(hbar && hbar->IsVisible());
  // Short of the bar's right end: the window's resize border lies under its last pixels.
  pt = ScreenCenter(dlg->GetHWND(), hbar);
  pt.x += (hbar->GetPos().right - hbar->GetPos().left) / 2 - 20;
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return list->GetList()->GetScrollPos().cx > 0; })) << "the track click did not scroll";
  guitest::Settle(200ms);
  const int scrolled = list->GetList()->GetScrollPos().cx;
  EXPECT_EQ(nameTitle->GetPos().left, nameBefore - scrolled);
  EXPECT_EQ(title0->GetPos().left, title0Before - scrolled);
  EXPECT_LE(nameTitle->GetPos().right, durationTitle->GetPos().left);
  Screenshot(dlg, "main_lessons_scrolled_sideways");
  pt = ScreenCenter(dlg->GetHWND(), Find(dlg, "maxbtn"));
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return win::IsZoomed(dlg->GetHWND()); }));
  guitest::Settle(300ms);
  EXPECT_TRUE(Find(dlg, "restorebtn")->IsVisible());
  EXPECT_FALSE(Find(dlg, "maxbtn")->IsVisible());
  EXPECT_EQ(list->GetList()->GetScrollRange().cx, 0);
  EXPECT_EQ(list->GetHeader()->GetScrollOffset(), 0);
  win::RECT mr{}, tr{};
  win::GetWindowRect(dlg->GetHWND(), &mr);
  win::GetWindowRect(dlg->Companions().TreeWindow(), &tr);
  EXPECT_EQ(tr.top, mr.top + 76);
  EXPECT_EQ(tr.bottom - tr.top, mr.bottom - mr.top - 77);
  Screenshot(dlg, "main_maximised");
  pt = ScreenCenter(dlg->GetHWND(), Find(dlg, "restorebtn"));
  guitest::Click(pt.x, pt.y);
  ASSERT_TRUE(WaitFor([&] { return !win::IsZoomed(dlg->GetHWND()); }));
}

}  // namespace
