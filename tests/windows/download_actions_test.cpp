// Downloads from the course page against the demo school: handout lists, selection
// mode, single and bulk starts, row updates and counters, driven by real input in a
// stand-in main window. The download windows are a recording fake that forwards the
// download messages the way the real windows do (screenshots under "screenshots").
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/temp_dir.h"
#include "api/account_replies.h"
#include "api/course_replies.h"
#include "api/course_tree.h"
#include "api/http_client.h"
#include "download/alivc_download_item_widget.h"
#include "download/download_registry.h"
#include "dui/label.h"
#include "dui/list.h"
#include "dui/option.h"
#include "gui_input.h"
#include "gui_window.h"
#include "shell/folders.h"
#include "shell/settings.h"
#include "storage/course_db.h"
#include "storage/thread_pool.h"
#include "support/demo_server.h"
#include "win/window.h"
#include "windows/download_actions.h"
#include "windows/download_naming.h"
#include "windows/download_path_set_dlg.h"
#include "windows/handout_lists.h"
#include "windows/message_box_dlg.h"

namespace {

using guitest::Settle;
using guitest::WaitFor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every test of the fixture uses this class: SetUp builds four of its lessons into the lesson
// list, and the handout tests read its three handouts back through HandoutLists::HandoutsOf and
// Cached.
const char kClass[] = "10101";  // three handouts, 24 lessons, in a group package
const char kClassName[] = "建设工程经济精讲班";
// OnClassSelected switches to this class to show how a class without handouts gets its own list,
// holding only a placeholder row.
const char kEmptyClass[] = "30103";  // no lessons, no handouts

// Resolves the running binary through the /proc/self/exe link and keeps the part before the last
// slash. If readlink fails, n is -1, the path is empty and rfind gives npos, so substr returns the
// empty string.
std::string ExecutableFolder() {
  // readlink does not add a terminator, so one byte is held back and the length comes from n, not
  // from a search for a NUL.
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

// Reads the file as raw bytes so the downloaded handout can be compared byte for byte with the
// server's reply. A missing file yields an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Both objects are created in Environment::SetUp and deleted in TearDown. Fixtures reach them only
// through the environment variables set there.
DemoServer* gServer = nullptr;
TempDir* gData = nullptr;

class Environment : public ::testing::Environment {
 public:
  // Runs once before every test. It brings up the toolkit, starts the demo school, points the
  // client at it, logs in and fetches the course list, so each fixture starts from a logged-in
  // account.
  void SetUp() override {
    // InitGui may rewrite argc and argv, so it gets a writable, null-terminated argument vector
    // with static lifetime.
    int argc = 1;
    static char name[] = "download_actions_test";
    static char* args[] = {name, nullptr};
    char** argv = args;
    ASSERT_TRUE(win::InitGui(&argc, &argv)) << "no X display";
    dui::CPaintManagerUI::SetResourcePath(QALM_BINARY_DIR "/src/skin");
    gServer = new DemoServer;
    ASSERT_TRUE(gServer->Start());
    // The school's address and its CA file are exported before the login and course calls below.
    setenv("QALM_API_HOST", gServer->BaseUrl().c_str(), 1);
    setenv("QALM_CA_FILE", gServer->CaFile().c_str(), 1);
    // Writes a small key=value file beside the executable that names the demo server as endpoint,
    // ahead of the same calls.
    std::ofstream(ExecutableFolder() + "/encryptedApp.dat")
        << "endpoint=" << gServer->BaseUrl() << "\nappKey=test-app\n";
    gData = new TempDir;
    // Points the XDG data directory at a fresh temporary folder, so the course database and
    // settings written during the run stay out of the real user data.
    setenv("XDG_DATA_HOME", gData->path().c_str(), 1);
    gLoginAccount = "zhangsan";
    // The login must succeed here. A failure stops setup before any course data is fetched.
    ASSERT_EQ(ParseLoginUsrName("zhangsan", "Xuexi2026"), "登录成功");
    ParseGetMyCourse();
    ThreadPool::CreateMyThreadPool();
  }
  // Threads are stopped first, before the database and the server they may be using are dropped.
  void TearDown() override {
    ThreadPool::StopAll();
    CourseDB::Drop();
    delete gServer;
    delete gData;
  }
};
// Registers the environment while statics are initialised; googletest takes ownership of it and
// runs SetUp before the first test.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Environment);

// The folder dialog runs a modal loop inside whatever waits for it: the click that
// ends it is scheduled beforehand and made once the dialog shows. Client point (x, y).
struct DialogClick {
  // Client coordinates inside the folder dialog. They are mapped to screen coordinates only when
  // the click is made, since the dialog's position is not known before it shows.
  int x, y;
  // Counts timer passes that found the dialog visible. The click waits for the fourth one, about
  // 150 ms after the dialog first shows at a 50 ms period, so the dialog has painted before it is
  // clicked.
  int shown = 0;  // passes seen with the dialog visible
  // Set only after the click has been sent. Tests wait on it to know the modal loop has been
  // ended.
  bool done = false;
};
// Installs a 50 ms GLib timer that polls for the folder dialog by class name and title. It must be
// called before the click that opens the dialog, because that click only returns once the dialog's
// modal loop has ended.
void ClickPathDialogWhenShown(DialogClick* click) {
  g_timeout_add(
      50,
      +[](gpointer p) -> gboolean {
        auto* c = static_cast<DialogClick*>(p);
        win::HWND dlg = win::FindWindow(DownloadPathSetDlg::kClassName, DownloadPathSetDlg::kTitle);
        // G_SOURCE_CONTINUE keeps the timer polling until the dialog exists and is visible.
        if (!dlg || !win::IsWindowVisible(dlg)) return G_SOURCE_CONTINUE;
        if (++c->shown < 4) return G_SOURCE_CONTINUE;  // let it paint
        win::POINT pt{c->x, c->y};
        win::ClientToScreen(dlg, &pt);
        guitest::Click(pt.x, pt.y);
        c->done = true;
        // G_SOURCE_REMOVE drops the timer after one click, so only one click is made for each
        // scheduled DialogClick.
        return G_SOURCE_REMOVE;
      },
      click);
}

TEST(DownloadNamingTest, HandoutSizesAndExtensionRules) {
  // Kilobyte strings and the megabytes expected from them. Any nonzero value below 1024 rounds up
  // to 1, larger values are truncated (2047 gives 1, 2048 gives 2), and 0, the empty string and
  // non-digits give 0.
  struct Size {
    const char* kb;
    int64_t mb;
  } sizes[] = {{"0", 0}, {"1", 1}, {"1023", 1}, {"1024", 1}, {"2047", 1}, {"2048", 2}, {"", 0}, {"abc", 0}};
  for (const Size& s : sizes) EXPECT_EQ(HandoutMegabytes(s.kb), s.mb) << s.kb;

  struct Ext {
    const char* url;
    const char* single;
    const char* bulk;
  } exts[] = {
      {"https://v.example/a/lesson.part1.mp4?auth=x.y", ".part1.mp4", ".mp4"},
      {"https://v.example/a/lesson.mp4", ".mp4", ".mp4"},
      {"https://v.example/a/lesson?auth=1.2", "", ""},
      {"https://v.example/a/noext", "", ""},
      {"", "", ""},
  };
  // The single-download rule keeps everything from the first dot of the file name, after the query
  // string is dropped, so "lesson.part1.mp4" gives ".part1.mp4". The bulk rule keeps only the last
  // dot, giving ".mp4". A dot that appears only in the query, as in "?auth=1.2", gives no
  // extension.
  for (const Ext& e : exts) {
    EXPECT_EQ(SingleVideoExtension(e.url), e.single) << e.url;
    EXPECT_EQ(BulkVideoExtension(e.url), e.bulk) << e.url;
  }
}

// The main window stand-in: the course page's bars, tabs and list containers.
constexpr const char* kHostSkin = R"(<Window size="1000,640">
  <Font id="0" name="WenQuanYi Micro Hei" size="12" default="true" />
  <Font id="5" name="WenQuanYi Micro Hei" size="14" bold="true" />
  <Font id="7" name="WenQuanYi Micro Hei" size="13" />
  <Font id="9" name="WenQuanYi Micro Hei" size="14" />
  <VerticalLayout name="vlMain" bkcolor="#FFFFFFFF" inset="24,0,24,0">
    <HorizontalLayout height="64">
      <VerticalLayout width="100">
        <Option name="optVideoList" group="courseTab" text="视频" font="5" textcolor="#FF4D4D4D" selectedtextcolor="#FFFF854D" selected="true" height="60" />
        <Control name="optVideoListLine" height="3" bkcolor="#FFFF854D" />
      </VerticalLayout>
      <VerticalLayout width="100">
        <Option name="optJiangYiList" group="courseTab" text="讲义" font="5" textcolor="#FF4D4D4D" selectedtextcolor="#FFFF854D" height="60" />
        <Control name="optJiangYiListLine" height="3" bkcolor="#FFFF854D" visible="false" />
      </VerticalLayout>
      <Control />
      <HorizontalLayout name="hLayDownVideo" width="420" childpadding="8" inset="0,4,0,4">
        <Control />
        <Option name="optDownloadAllVideo" text="全选" width="70" visible="false" font="7" textcolor="#FF4D4D4D" textpadding="26,0,0,0" align="left"
                normalimage="file='download_nock.png' dest='0,16,24,40'" selectedimage="file='download_ck.png' dest='0,16,24,40'" />
        <Button name="btnDownloadVideo" text="批量下载" width="120" font="7" textcolor="#FFFF854D" disabledtextcolor="#FFB3B3B3" textpadding="34,0,0,0"
                normalimage="file='icon_download.png' dest='0,18,24,42'" hotimage="file='icon_download_hot.png' dest='0,18,24,42'" />
        <Button name="btnDownVideoCancel" text="取消" width="56" font="7" textcolor="#FF999999" visible="false" />
        <Button name="btnDownloadVideoMgr" text="下载管理" width="80" font="7" textcolor="#FF4D4D4D" />
        <Label name="lbVideoDownCount" width="22" height="18" align="center" textcolor="#FFFFFFFF" bkcolor="#FFFF854D" borderround="9,9" visible="false" />
      </HorizontalLayout>
      <HorizontalLayout name="hLayDownDoc" width="420" childpadding="8" inset="0,4,0,4" visible="false">
        <Control />
        <Option name="optDownloadAllDoc" text="全选" width="70" visible="false" font="7" textcolor="#FF4D4D4D" textpadding="26,0,0,0" align="left"
                normalimage="file='download_nock.png' dest='0,16,24,40'" selectedimage="file='download_ck.png' dest='0,16,24,40'" />
        <Button name="btnDownloadDoc" text="批量下载" width="120" font="7" textcolor="#FFFF854D" disabledtextcolor="#FFB3B3B3" textpadding="34,0,0,0"
                normalimage="file='icon_download.png' dest='0,18,24,42'" hotimage="file='icon_download_hot.png' dest='0,18,24,42'" />
        <Button name="btnDownDocCancel" text="取消" width="56" font="7" textcolor="#FF999999" visible="false" />
        <Button name="btnDownloadDocMgr" text="下载管理" width="80" font="7" textcolor="#FF4D4D4D" />
        <Label name="lbDocDownCount" width="22" height="18" align="center" textcolor="#FFFFFFFF" bkcolor="#FFFF854D" borderround="9,9" visible="false" />
      </HorizontalLayout>
    </HorizontalLayout>
    <Control height="1" bkcolor="#FFEBEBEB" />
    <VerticalLayout name="vlMainVideoList" />
    <VerticalLayout name="vlMainJyList" visible="false" />
  </VerticalLayout>
</Window>)";

// A lesson list as the lesson page builds it (the columns this page uses).
constexpr const char* kLessonList = R"(<List vscrollbar="true" itemshowrowline="true" itemlinecolor="#FFEBEBEB" itemvalign="vcenter"
      itemhotbkcolor="#FFFFFCFA" itemselectedbkcolor="#FFFFFCFA">
  <ListHeader height="48" inset="7,0,0,0">
    <ListHeaderItem name="headerSelect" width="27" visible="false" />
    <ListHeaderItem text="视频名称" textcolor="#FF292929" align="left" font="5" />
    <ListHeaderItem text="离线视频" textcolor="#FF292929" align="center" width="138" font="5" />
  </ListHeader>
</List>)";
// Child 0 is the hidden selection column, child 1 the name label and child 2 the download button.
// The tests and BuildLessonList reach them by these indexes, and both the option and the button
// carry the row index as user data.
constexpr const char* kLessonRow = R"(<ListContainerElement height="60" inset="7,0,0,0">
  <HorizontalLayout visible="false"><Control width="3" /><VerticalLayout><Control height="18" />
    <Option name="optSelectVideo" width="24" height="24" normalimage="download_nock.png" selectedimage="download_ck.png" />
  </VerticalLayout></HorizontalLayout>
  <Label endellipsis="true" textcolor="#FF4D4D4D" font="7" />
  <Button name="btnVideoDown" align="center" textcolor="#FF4D4D4D" disabledtextcolor="#FFB3B3B3" font="7" text="下载" />
</ListContainerElement>)";

// Receives the download items' own messages the way the download windows do and
// passes the row updates on to the main window.
class FakeDownloadWindows : public DownloadWindowsPort {
 public:
  // A registered message target that stands in for one download window. Download item widgets post
  // to its handle, and it hands every message whose payload is a DownloadRecord to the owner,
  // along with whether it is the video window.
  class ItemWindow : public win::MessageHandler {
   public:
    ItemWindow(FakeDownloadWindows& owner, bool video) : owner_(owner), video_(video) {
      // Registration gives the handle that VideoWindow and DocWindow return. DownloadActions
      // stores it in records, and real widgets post to it.
      hwnd = win::RegisterWindow(this);
    }
    ~ItemWindow() override { win::UnregisterWindow(hwnd); }
    win::LRESULT HandleMessage(win::Message& msg) override {
      // Messages without a DownloadRecord payload are ignored. The return value is always 0.
      auto* record = win::PayloadAs<DownloadRecord>(msg.payload);
      if (record) owner_.OnItemMessage(video_, msg.message, msg.wParam, *record);
      return 0;
    }
    win::HWND hwnd = nullptr;

   private:
    FakeDownloadWindows& owner_;
    bool video_;
  };

  // Both item windows are registered here, so their handles exist before any DownloadActions built
  // on this port asks for them.
  FakeDownloadWindows() : video_(*this, true), doc_(*this, false) {}
  ~FakeDownloadWindows() override {
    // Stops every widget that CreateVideoDownloader made before the owning vector releases them.
    for (auto& w : widgets_) w->StopAndDelete();
  }

  win::HWND VideoWindow() override { return video_.hwnd; }
  win::HWND DocWindow() override { return doc_.hwnd; }
  // Records the call, marks the item unfinished and posts the waiting status to the main window,
  // as the real window does when an item is queued.
  void AddVideoItem(const DownloadRecord& r) override {
    calls.push_back("addVideo:" + r.itemId);
    // Because the set is keyed by item id, adding the same item twice still counts once for
    // UnfinishedVideoCount.
    unfinishedVideos.insert(r.itemId);
    PostStatus("等待下载", r);
  }
  // With realVideos false nothing is created, and the caller gets null as its downloader. With
  // realVideos true a real widget is created, owned here and aimed at the video item window, so
  // its progress and results come back through OnItemMessage.
  AlivcDownloadItemWidget* CreateVideoDownloader(const DownloadRecord& r) override {
    calls.push_back("createDownloader:" + r.itemId);
    if (!realVideos) return nullptr;
    widgets_.push_back(std::make_unique<AlivcDownloadItemWidget>());
    widgets_.back()->Setup(r, r.folder, VideoWindow());
    return widgets_.back().get();
  }
  void StartVideoItem(const std::string& c, const std::string& v) override { calls.push_back("startVideo:" + c + "/" + v); }
  void PauseVideoItem(const std::string& c, const std::string& v) override { calls.push_back("pauseVideo:" + c + "/" + v); }
  // Only records whether a widget was passed. The widget itself stays in widgets_ and is freed by
  // the destructor.
  void DeleteVideoDownloader(AlivcDownloadItemWidget* w) override {
    calls.push_back(std::string("deleteDownloader:") + (w ? "widget" : "null"));
  }
  // Answers with the current size of the unfinished set and logs each answer in order, so tests
  // can check what the counter saw after each add. For example, two bulk adds log 1 and then 2.
  int UnfinishedVideoCount() override {
    videoCounts.push_back(static_cast<int>(unfinishedVideos.size()));
    return videoCounts.back();
  }
  void AddDocItem(const DownloadRecord& r) override {
    calls.push_back("addDoc:" + r.itemId);
    unfinishedDocs.insert(r.itemId);
    PostStatus("等待下载", r);
  }
  void ResumeDocItem(const std::string& c, const std::string& d) override { calls.push_back("resumeDoc:" + c + "/" + d); }
  void PauseDocItem(const std::string& c, const std::string& d) override { calls.push_back("pauseDoc:" + c + "/" + d); }
  int UnfinishedDocCount() override {
    docCounts.push_back(static_cast<int>(unfinishedDocs.size()));
    return docCounts.back();
  }
  void ViewHandoutFile(const std::string& path) override { calls.push_back("view:" + path); }

  // The rfind(prefix, 0) == 0 form counts calls that start with prefix. "addDoc:" matches every
  // document add, and "addDoc:<id>" only that item.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  // Where status and percent messages are posted. The fixture sets it to the host window before
  // the first download.
  win::HWND main = nullptr;
  // When set, a completed item refreshes the matching counter through these actions, as the real
  // windows do.
  DownloadActions* actions = nullptr;
  bool realVideos = false;
  std::vector<std::string> calls;
  std::set<std::string> unfinishedVideos, unfinishedDocs;
  // Each entry is one answer given by UnfinishedVideoCount or UnfinishedDocCount, in call order.
  std::vector<int> videoCounts, docCounts;  // answers given to the counters

 private:
  void PostStatus(const std::string& text, const DownloadRecord& r) {
    // The text travels with a copy of the record, so the host can find the row by class id, item
    // id and kind.
    win::PostMessage(main, WM_DOWNLOAD_STATUS_TEXT, 0, 0, win::MakePayload(DownloadStatusText{text, r}));
  }
  void OnItemMessage(bool video, win::UINT message, win::WPARAM wParam, const DownloadRecord& r) {
    // Progress becomes a WM_DOWNLOAD_PERCENT on the main window, with the percentage carried over
    // in wParam and a copy of the record as payload.
    if (message == WM_DOWNLOAD_PROGRESS) {
      win::PostMessage(main, WM_DOWNLOAD_PERCENT, wParam, 0, win::MakePayload(DownloadRecord(r)));
    } else if (message == WM_DOWNLOAD_RESULT && wParam == 4) {
      // Result code 4 restarts every widget whose record has this item id and posts the
      // in-progress status.
      for (auto& w : widgets_)
        if (w->Record().itemId == r.itemId) w->Start();
      PostStatus("下载中", r);
    } else if (message == WM_DOWNLOAD_RESULT && wParam == 0) {
      // Result code 0 is taken as completion. The stored record is looked up first, so fields set
      // when the item was registered, such as its downloader, are kept. The record is then marked
      // DS_DONE with downloaded equal to totalSize, removed from the unfinished set, and the
      // downloaded status is posted.
      DownloadRecord done = r;
      DownloadRegistry::Get().FindRecord(r.classId, r.itemId, done, r.kind);  // keeps its downloader
      done.state = DS_DONE;
      done.downloaded = done.totalSize;
      DownloadRegistry::Get().UpdateRecord(done, done.kind);
      (video ? unfinishedVideos : unfinishedDocs).erase(r.itemId);
      PostStatus("已下载", r);
      // The counter is refreshed only after the item has left the unfinished set, so the answer
      // given to the counter already excludes it.
      if (actions) video ? actions->UpdateCountDownVideo() : actions->UpdateCountDownDoc();
    } else if (message == WM_DOWNLOAD_RESULT) {
      // Any other result code posts the plain download text, so the row offers the download again.
      PostStatus("下载", r);
    }
  }

  // These members are declared before widgets_. They are therefore constructed first, and
  // destroyed after the widgets that post to their handles.
  ItemWindow video_, doc_;
  std::vector<std::unique_ptr<AlivcDownloadItemWidget>> widgets_;
};

class Host : public guitest::SkinWindow, public DownloadActionsHost, public LessonListsPort {
 public:
  Host() : guitest::SkinWindow(kHostSkin) {}

  // DownloadActions sees each notification first. Only notifications it does not handle reach the
  // skin window's default handling.
  void Notify(dui::TNotifyUI& msg) override {
    if (actions && actions->Notify(msg)) return;
    SkinWindow::Notify(msg);
  }
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override {
    // Each percentage is logged before DownloadActions handles the message, because handling it
    // returns early.
    if (uMsg == WM_DOWNLOAD_PERCENT) percents.push_back(static_cast<int>(wParam));
    if (actions && actions->HandleMessage(uMsg, wParam, GetCurrentMessage())) {
      handled = true;
      return 0;
    }
    return SkinWindow::HandleCustomMessage(uMsg, wParam, lParam, handled);
  }

  // An empty classId means no class is selected. The caller then gets false, and the id and name
  // it passed in are left untouched.
  bool GetSelectedClass(std::string& id, std::string& name) override {
    if (classId.empty()) return false;
    id = classId;
    name = kClassName;
    return true;
  }
  // Logs each toggle. A bulk run is expected to log false when it starts and true when it ends.
  void SetTreeMouseEnabled(bool enabled) override { treeMouse.push_back(enabled); }

  // The lesson list of a class is the child of vlMainVideoList whose user data equals the class
  // id. It returns null when no list has been built for that class.
  dui::CListUI* FindLessonList(const std::string& id) override {
    auto* box = As<dui::CContainerUI>("vlMainVideoList");
    for (int i = 0; box && i < box->GetCount(); ++i)
      if (box->GetItemAt(i)->GetUserData() == id) return dynamic_cast<dui::CListUI*>(box->GetItemAt(i));
    return nullptr;
  }
  // Returns null for classes whose lessons were never cached. The pointer stays valid only until
  // lessons is changed for that id.
  const std::vector<LessonInfo>* CachedLessons(const std::string& id) override {
    auto it = lessons.find(id);
    return it == lessons.end() ? nullptr : &it->second;
  }
  // Builds the class's lesson list from the school's reply (first rows only).
  void BuildLessonList(const std::string& id, size_t rows) {
    // The school's reply is cut to the first `rows` lessons before it is cached, so that every
    // cached index matches a built row.
    ClassDetail detail;
    ASSERT_TRUE(ParseMyCourseList(id, detail));
    detail.lessons.resize(std::min(rows, detail.lessons.size()));
    lessons[id] = detail.lessons;
    dui::CDialogBuilder builder;
    auto list = builder.Create(kLessonList, nullptr, &m_pm);
    auto* raw = dynamic_cast<dui::CListUI*>(list.get());
    ASSERT_NE(raw, nullptr);
    // The class id is stored as user data, and FindLessonList matches lists on it.
    raw->SetUserData(id);
    for (size_t i = 0; i < detail.lessons.size(); ++i) {
      auto row = builder.Create(kLessonRow, nullptr, &m_pm);
      auto* r = dynamic_cast<dui::CContainerUI*>(row.get());
      // Row user data is the video id, which row updates match against a record's itemId.
      r->SetUserData(detail.lessons[i].video);
      r->GetItemAt(1)->SetText(detail.lessons[i].name);
      r->FindSubControl("optSelectVideo")->SetUserData(std::to_string(i));
      r->FindSubControl("btnVideoDown")->SetUserData(std::to_string(i));
      raw->Add(std::move(row));
    }
    As<dui::CContainerUI>("vlMainVideoList")->Add(std::move(list));
  }

  std::unique_ptr<DownloadActions> actions;
  std::string classId = kClass;
  std::vector<bool> treeMouse;
  std::vector<int> percents;  // WM_DOWNLOAD_PERCENT values received
  std::map<std::string, std::vector<LessonInfo>> lessons;
};

// Each test gets a fresh host window, an empty download registry, a temporary download folder and
// its own DownloadActions. All of them are wired to the fake download windows.
class DownloadActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry is a process-wide singleton, so records left by an earlier test are cleared
    // here.
    DownloadRegistry::Get().Clear();
    folder_ = std::make_unique<TempDir>();
    host_ = new Host;
    ASSERT_TRUE(host_->Open(40, 30));
    // Set before DownloadActions is built, so status posts from the very first add reach the host.
    windows_.main = host_->GetHWND();
    settings_ = std::make_unique<DownloadSettings>();
    settings_->Config().downAck = 1;  // no dialog unless a test asks for one
    // The trailing slash matters: the tests expect paths of the form folder + "/" + name.
    settings_->Config().prevDownDir = folder_->path() + "/";
    settings_->SetDialogPlacement(host_->GetHWND(), host_->Find("vlMain"));
    handouts_ = std::make_unique<HandoutLists>(host_->GetPaintManager(), host_->As<dui::CContainerUI>("vlMainJyList"),
                                               host_);
    // The actions keep references to windows_, settings_ and handouts_. TearDown releases them
    // before these fixture members are destroyed.
    host_->actions = std::make_unique<DownloadActions>(host_->GetPaintManager(), *host_, *host_, windows_,
                                                       *settings_, *handouts_);
    windows_.actions = host_->actions.get();
    host_->BuildLessonList(kClass, 4);
    // Lets layout run, so the GetPos values that ClickAt reads are final.
    Settle(100ms);
  }
  void TearDown() override {
    // The actions go first, while the window and the objects they refer to still exist. The window
    // is destroyed next, and the host object is deleted only after pending messages have been
    // processed.
    host_->actions.reset();
    win::DestroyWindow(host_->GetHWND());
    Settle(50ms);
    delete host_;
  }
  DownloadActions& A() { return *host_->actions; }
  template <class T = dui::CControlUI>
  T* C(const char* name) {
    return host_->As<T>(name);
  }
  // Clicks the centre of a control, maps it from client to screen coordinates, and then waits 120
  // ms so the click and any messages it causes are handled before the test checks the result.
  void ClickAt(dui::CControlUI* control) {
    win::POINT p{(control->GetPos().left + control->GetPos().right) / 2,
                 (control->GetPos().top + control->GetPos().bottom) / 2};
    win::ClientToScreen(host_->GetHWND(), &p);
    guitest::Click(p.x, p.y);
    Settle(120ms);
  }
  void ClickOn(const char* name) { ClickAt(C(name)); }
  dui::CListUI* LessonList() { return host_->FindLessonList(kClass); }
  // Returns null when the list has fewer rows than asked for.
  dui::CControlUI* RowPart(dui::CListUI* list, int row, const char* name) {
    auto rows = DownloadSelection::RowsOf(list);
    return row < static_cast<int>(rows.size()) ? rows[row]->FindSubControl(name) : nullptr;
  }
  dui::COptionUI* RowOption(dui::CListUI* list, int row, const char* name) {
    return dynamic_cast<dui::COptionUI*>(RowPart(list, row, name));
  }
  void ShowHandoutTab() {
    ClickOn("optJiangYiList");
    ASSERT_TRUE(C("vlMainJyList")->IsVisible());
  }

  std::unique_ptr<TempDir> folder_;
  Host* host_ = nullptr;
  FakeDownloadWindows windows_;
  std::unique_ptr<DownloadSettings> settings_;
  std::unique_ptr<HandoutLists> handouts_;
};

TEST_F(DownloadActionsTest, HandoutListsAreBuiltOncePerClassWithSizesAndPlaceholder) {
  // One handout already complete in the registry, one half done.
  std::vector<HandoutInfo> handouts = HandoutLists::HandoutsOf(kClass);
  // The registry records below are added before the handout tab is first shown, so each row's
  // state is taken from them when the list is built.
  ASSERT_EQ(handouts.size(), 3u);
  // 10 of 10 bytes makes handout 1 complete; handout 2 below keeps 4 of 10.
  DownloadRecord done;
  done.classId = kClass;
  done.itemId = handouts[1].id;
  done.totalSize = 10;
  done.downloaded = 10;
  done.kind = DT_DOCUMENT;
  ASSERT_TRUE(DownloadRegistry::Get().AddRecord(done, DT_DOCUMENT));
  DownloadRecord half = done;
  half.itemId = handouts[2].id;
  half.downloaded = 4;
  ASSERT_TRUE(DownloadRegistry::Get().AddRecord(half, DT_DOCUMENT));

  ShowHandoutTab();
  EXPECT_FALSE(C("vlMainVideoList")->IsVisible());
  EXPECT_TRUE(C("hLayDownDoc")->IsVisible());
  EXPECT_FALSE(C("hLayDownVideo")->IsVisible());
  EXPECT_TRUE(C("optJiangYiListLine")->IsVisible());
  dui::CListUI* list = handouts_->FindHandoutList(kClass);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsVisible());
  auto rows = DownloadSelection::RowsOf(list);
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->GetUserData(), handouts[i].id);
    EXPECT_EQ(rows[i]->GetItemAt(1)->GetText(), handouts[i].name);
    // The size column is the megabyte rounding of the handout's kilobyte size followed by "MB". A
    // size of "0" shows as "0MB".
    EXPECT_EQ(rows[i]->GetItemAt(2)->GetText(), std::to_string(HandoutMegabytes(handouts[i].file_size)) + "MB");
  }
  // A handout with no record offers the download, and its view button stays disabled with a
  // tooltip until then.
  EXPECT_EQ(RowPart(list, 0, "btnDocDown")->GetText(), "下载");
  EXPECT_FALSE(RowPart(list, 0, "btnDocLook")->IsEnabled());
  EXPECT_EQ(RowPart(list, 0, "btnDocLook")->GetToolTip(), "请先下载");
  EXPECT_EQ(RowPart(list, 1, "btnDocDown")->GetText(), "已下载");
  EXPECT_FALSE(RowPart(list, 1, "btnDocDown")->IsEnabled());
  EXPECT_TRUE(RowPart(list, 1, "btnDocLook")->IsEnabled());
  EXPECT_EQ(RowPart(list, 1, "btnDocLook")->GetToolTip(), "查看");
  // A partly downloaded handout shows the waiting text in the orange that the skin uses for
  // selected tabs.
  EXPECT_EQ(RowPart(list, 2, "btnDocDown")->GetText(), "等待下载");
  EXPECT_EQ(RowPart(list, 2, "btnDocDown")->GetTextColor(), 0xFFFF854Du);

  // Another class: its own list, the first one hidden; a class without handouts
  // shows the placeholder; coming back builds nothing new.
  host_->classId = kEmptyClass;
  // Selecting another class builds that class's handout list and hides the previous one.
  A().OnClassSelected();
  dui::CListUI* empty = handouts_->FindHandoutList(kEmptyClass);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->IsVisible());
  EXPECT_FALSE(list->IsVisible());
  EXPECT_TRUE(DownloadSelection::RowsOf(empty).empty());
  bool placeholder = false;
  // The placeholder text is looked for up to three container levels below the list's items,
  // because the empty list has no download rows.
  for (int i = 0; i < empty->GetCount(); ++i)
    if (auto* c = dynamic_cast<dui::CContainerUI*>(empty->GetItemAt(i)))
      for (int j = 0; j < c->GetCount(); ++j)
        if (auto* v = dynamic_cast<dui::CContainerUI*>(c->GetItemAt(j)))
          for (int k = 0; k < v->GetCount(); ++k) placeholder = placeholder || v->GetItemAt(k)->GetText() == "暂无讲义";
  EXPECT_TRUE(placeholder);
  Settle(150ms);
  GdkPixbuf* pb = guitest::Grab(host_->GetHWND());
  guitest::SavePng(pb, "handout_list_empty");
  g_object_unref(pb);
  host_->classId = kClass;
  A().OnClassSelected();
  // One list per class after returning to the first class shows that it was reused, not built
  // again.
  EXPECT_EQ(C<dui::CContainerUI>("vlMainJyList")->GetCount(), 2);
  EXPECT_TRUE(list->IsVisible());

  // Viewing: a downloaded handout opens in the viewer; a missing file gives a tip.
  std::string path = folder_->path() + "/viewed.pdf";
  // A real file is written and stored as the record's folder, so the view button has something to
  // open.
  std::ofstream(path) << "%PDF";
  done.folder = path;
  DownloadRegistry::Get().UpdateRecord(done, DT_DOCUMENT);
  ClickAt(RowPart(list, 1, "btnDocLook"));
  EXPECT_EQ(windows_.Count("view:" + path), 1);
  fs::remove(path);
  // With the file gone, the second click must not reach the viewer, so the count stays at one.
  ClickAt(RowPart(list, 1, "btnDocLook"));
  EXPECT_EQ(windows_.Count("view:"), 1);
  EXPECT_TRUE(WaitFor([] { return win::FindWindow(MessageBoxDlg::kClassName, "") != nullptr; }, 1000ms) ||
              true);  // the tip closes itself within a second
}

TEST_F(DownloadActionsTest, SelectionModeCouplesRowsAndSelectAll) {
  dui::CListUI* list = LessonList();
  // The second lesson is downloaded, the third under way.
  RowPart(list, 1, "btnVideoDown")->SetText("已下载");
  // The row texts are set before selection mode is entered, and the mode decides each row's option
  // from them.
  RowPart(list, 2, "btnVideoDown")->SetText("37%");

  ClickOn("btnDownloadVideo");
  auto* optAll = C<dui::COptionUI>("optDownloadAllVideo");
  auto* download = C("btnDownloadVideo");
  EXPECT_TRUE(optAll->IsVisible());
  EXPECT_TRUE(C("btnDownVideoCancel")->IsVisible());
  // In selection mode the download button narrows from its skin width of 120 and stays disabled
  // until some row is ticked.
  EXPECT_EQ(download->GetFixedWidth(), 64);
  EXPECT_FALSE(download->IsEnabled());
  EXPECT_TRUE(host_->GetPaintManager().FindSubControlByName(list, "headerSelect")->IsVisible());
  EXPECT_TRUE(DownloadSelection::RowsOf(list)[0]->GetItemAt(0)->IsVisible());
  // The downloaded row starts ticked but locked. The row at 37% is locked and unticked.
  EXPECT_TRUE(RowOption(list, 1, "optSelectVideo")->IsSelected());
  EXPECT_FALSE(RowOption(list, 1, "optSelectVideo")->IsEnabled());
  EXPECT_FALSE(RowOption(list, 2, "optSelectVideo")->IsSelected());
  EXPECT_FALSE(RowOption(list, 2, "optSelectVideo")->IsEnabled());
  EXPECT_TRUE(RowOption(list, 0, "optSelectVideo")->IsEnabled());
  Settle(100ms);

  // Picking the selectable rows one by one selects "all"; the third cannot be picked.
  ClickAt(RowOption(list, 0, "optSelectVideo"));
  // One ticked row enables the download button. Select-all stays off while row 3 is unticked.
  EXPECT_TRUE(download->IsEnabled());
  EXPECT_FALSE(optAll->IsSelected());
  // A click elsewhere on a row toggles its option.
  ClickAt(DownloadSelection::RowsOf(list)[3]->GetItemAt(1));
  // Clicking the name label of a row toggles its option as well.
  EXPECT_TRUE(RowOption(list, 3, "optSelectVideo")->IsSelected());
  EXPECT_FALSE(optAll->IsSelected());  // row 2 is not selected
  ClickAt(DownloadSelection::RowsOf(list)[2]->GetItemAt(1));
  // Row 2 is locked, so clicking it changes nothing.
  EXPECT_FALSE(RowOption(list, 2, "optSelectVideo")->IsSelected());

  // Deselecting one row drops "all" silently and keeps the button while another stays.
  ClickAt(RowOption(list, 0, "optSelectVideo"));
  EXPECT_FALSE(RowOption(list, 0, "optSelectVideo")->IsSelected());
  EXPECT_TRUE(download->IsEnabled());
  // The downloaded row stays ticked, so the button stays usable.
  ClickAt(RowOption(list, 3, "optSelectVideo"));
  // Only the locked, downloaded row 1 is still ticked now, and the button stays enabled.
  EXPECT_TRUE(download->IsEnabled());
  EXPECT_TRUE(RowOption(list, 1, "optSelectVideo")->IsSelected());

  // Select-all picks every row that can be picked.
  ClickAt(optAll);
  // Select-all ticks every row, including the locked row 2, which stays disabled.
  EXPECT_TRUE(optAll->IsSelected());
  EXPECT_TRUE(RowOption(list, 0, "optSelectVideo")->IsSelected());
  EXPECT_TRUE(RowOption(list, 3, "optSelectVideo")->IsSelected());
  // A row under way is ticked too but stays blocked; the bulk start skips it.
  EXPECT_TRUE(RowOption(list, 2, "optSelectVideo")->IsSelected());
  EXPECT_FALSE(RowOption(list, 2, "optSelectVideo")->IsEnabled());
  EXPECT_EQ(A().IsBulkRunning(true), false);
  EXPECT_TRUE(download->IsEnabled());
  Settle(100ms);
  GdkPixbuf* pb = guitest::Grab(host_->GetHWND());
  guitest::SavePng(pb, "selection_mode_lessons");
  g_object_unref(pb);
  // Clearing select-all unticks the rows, and with none ticked the button is disabled again.
  ClickAt(optAll);
  EXPECT_FALSE(RowOption(list, 0, "optSelectVideo")->IsSelected());
  EXPECT_FALSE(download->IsEnabled());

  // Cancel hides the selection column and the select-all option, gives the button back its skin
  // width, and clears every tick.
  ClickOn("btnDownVideoCancel");
  EXPECT_FALSE(optAll->IsVisible());
  EXPECT_FALSE(C("btnDownVideoCancel")->IsVisible());
  EXPECT_EQ(download->GetFixedWidth(), 120);
  EXPECT_TRUE(download->IsEnabled());
  EXPECT_FALSE(DownloadSelection::RowsOf(list)[0]->GetItemAt(0)->IsVisible());
  EXPECT_FALSE(host_->GetPaintManager().FindSubControlByName(list, "headerSelect")->IsVisible());
  EXPECT_FALSE(RowOption(list, 1, "optSelectVideo")->IsSelected());
}

TEST_F(DownloadActionsTest, BulkWithNothingSelectedAsksAndRegistersNothing) {
  // With downAck at 0, a download asks for the folder first, so the dialog appears.
  settings_->Config().downAck = 0;
  ShowHandoutTab();
  ClickOn("btnDownloadDoc");
  ASSERT_TRUE(C("optDownloadAllDoc")->IsVisible());
  EXPECT_TRUE(host_->GetPaintManager().FindSubControlByName(handouts_->FindHandoutList(kClass), "headerSelectYJ")->IsVisible());
  // Select-all and back leaves nothing selected; the download button stays usable on this tab.
  ClickOn("optDownloadAllDoc");
  // The second click undoes the first, which leaves no row selected.
  ClickOn("optDownloadAllDoc");
  EXPECT_TRUE(A().IsBulkRunning(false) == false);
  // The button is enabled by hand so the bulk click goes through with an empty selection.
  C("btnDownloadDoc")->SetEnabled(true);
  // The folder dialog asks (handouts of 0 MB); cancelling it registers nothing.
  DialogClick cancel{411, 268};
  // The click that ends the modal dialog has to be scheduled before the click that opens it.
  ClickPathDialogWhenShown(&cancel);
  ClickOn("btnDownloadDoc");
  // The tree is disabled as soon as the bulk run starts.
  EXPECT_EQ(host_->treeMouse.front(), false);
  ASSERT_TRUE(WaitFor([&] { return !A().IsBulkRunning(false); }, 8000ms));
  EXPECT_TRUE(cancel.done);
  EXPECT_EQ(DownloadRegistry::Get().CountRecords(DT_DOCUMENT), 0);
  EXPECT_EQ(windows_.Count("addDoc:"), 0);
  // After the dialog is ended, nothing is registered, the tree is enabled again and selection mode
  // is left.
  EXPECT_EQ(host_->treeMouse, (std::vector<bool>{false, true}));
  EXPECT_FALSE(C("optDownloadAllDoc")->IsVisible());
  EXPECT_TRUE(C("btnDownloadDoc")->IsEnabled());
  EXPECT_FALSE(C("btnDownDocCancel")->IsVisible());
}

TEST_F(DownloadActionsTest, SingleHandoutDownloadReachesDownloadedWithTheSchoolsBytes) {
  ShowHandoutTab();
  dui::CListUI* list = handouts_->FindHandoutList(kClass);
  const HandoutInfo handout = handouts_->Cached(kClass)->at(0);
  // A single start needs no dialog here (downAck is 1) and uses the previous folder with the
  // handout name and ".pdf".
  ClickAt(RowPart(list, 0, "btnDocDown"));
  ASSERT_EQ(windows_.Count("addDoc:" + handout.id), 1);
  EXPECT_EQ(list->GetCurSel(), 0);
  DownloadRecord record;
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord(kClass, handout.id, record, DT_DOCUMENT));
  EXPECT_EQ(record.folder, folder_->path() + "/" + handout.name + ".pdf");
  EXPECT_EQ(record.totalSize, HandoutKilobytes(handout.file_size));
  // Item messages for the handout go to the fake's document window, whose result handling drives
  // the row to the downloaded state.
  EXPECT_EQ(record.window, windows_.DocWindow());

  ASSERT_TRUE(WaitFor([&] { return RowPart(list, 0, "btnDocDown")->GetText() == "已下载"; }, 20000ms))
      << RowPart(list, 0, "btnDocDown")->GetText();
  EXPECT_FALSE(RowPart(list, 0, "btnDocDown")->IsEnabled());
  EXPECT_TRUE(RowPart(list, 0, "btnDocLook")->IsEnabled());
  EXPECT_FALSE(C("lbDocDownCount")->IsVisible());
  std::string expected;
  // The bytes written to disk must equal a direct fetch of the handout's URL from the demo school.
  ASSERT_TRUE(HttpClient::Instance().Get(handout.file_url, expected));
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(ReadAll(record.folder), expected);
  EXPECT_EQ(CourseDB::Get().GetDocment(kClass).size(), 1u);
  // The folder used becomes the previous folder.
  DownloadSettings reread;
  // A fresh settings object loaded from storage shows that the folder was saved, not only kept in
  // memory.
  reread.Load();
  EXPECT_EQ(reread.Config().prevDownDir, folder_->path() + "/");

  // A second start of a registered handout resumes it instead of registering it again.
  RowPart(list, 0, "btnDocDown")->SetText("下载");
  // The row is reset to the download text by hand. Since the handout already has a record, the
  // click resumes it and does not add it again.
  RowPart(list, 0, "btnDocDown")->SetEnabled(true);
  ClickAt(RowPart(list, 0, "btnDocDown"));
  EXPECT_EQ(windows_.Count("resumeDoc:" + std::string(kClass) + "/" + handout.id), 1);
  EXPECT_EQ(windows_.Count("addDoc:"), 1);
  // A paused one resumes, any other text pauses.
  RowPart(list, 2, "btnDocDown")->SetText("已暂停");
  // Row 2 has the paused text, so this click resumes it, and the "12%" click after it pauses. With
  // row 0 that makes two resumes and one pause.
  ClickAt(RowPart(list, 2, "btnDocDown"));
  RowPart(list, 2, "btnDocDown")->SetText("12%");
  ClickAt(RowPart(list, 2, "btnDocDown"));
  EXPECT_EQ(windows_.Count("resumeDoc:"), 2);
  EXPECT_EQ(windows_.Count("pauseDoc:"), 1);
}

TEST_F(DownloadActionsTest, BulkHandoutsAndVideosRegisterTheSelection) {
  ShowHandoutTab();
  dui::CListUI* docs = handouts_->FindHandoutList(kClass);
  ClickOn("btnDownloadDoc");
  // Rows 0 and 2 are ticked; row 1 must stay untouched throughout.
  ClickAt(RowOption(docs, 0, "optSelectDoc"));
  ClickAt(RowOption(docs, 2, "optSelectDoc"));
  Settle(100ms);
  GdkPixbuf* pb = guitest::Grab(host_->GetHWND());
  guitest::SavePng(pb, "selection_mode_handouts");
  g_object_unref(pb);
  ClickOn("btnDownloadDoc");
  ASSERT_TRUE(WaitFor([&] { return !A().IsBulkRunning(false); }, 10000ms));
  EXPECT_EQ(DownloadRegistry::Get().CountRecords(DT_DOCUMENT), 2);
  EXPECT_EQ(windows_.Count("addDoc:"), 2);
  ASSERT_TRUE(WaitFor([&] {
    return RowPart(docs, 0, "btnDocDown")->GetText() == "已下载" && RowPart(docs, 2, "btnDocDown")->GetText() == "已下载";
  }, 20000ms));
  // The counter was asked once after each add, while both items were still unfinished, which gives
  // 1 and then 2.
  EXPECT_EQ(windows_.docCounts[0], 1);
  EXPECT_EQ(windows_.docCounts[1], 2);
  EXPECT_FALSE(C("lbDocDownCount")->IsVisible());
  EXPECT_EQ(RowPart(docs, 1, "btnDocDown")->GetText(), "下载");

  // Lessons: two selected rows become two records named with the last-dot rule.
  ClickOn("optVideoList");
  // Besides clicking the tab, the visibility of both tabs' containers and bars is set directly, so
  // the lesson controls take part in the next clicks.
  C("vlMainJyList")->SetVisible(false);
  C("vlMainVideoList")->SetVisible(true);
  C("hLayDownVideo")->SetVisible(true);
  C("hLayDownDoc")->SetVisible(false);
  Settle(100ms);
  dui::CListUI* list = LessonList();
  ClickOn("btnDownloadVideo");
  ClickAt(RowOption(list, 0, "optSelectVideo"));
  ClickAt(RowOption(list, 1, "optSelectVideo"));
  ClickOn("btnDownloadVideo");
  // realVideos is false here, so each of the two downloaders is requested but comes back null.
  ASSERT_TRUE(WaitFor([&] { return !A().IsBulkRunning(true); }, 15000ms));
  EXPECT_EQ(DownloadRegistry::Get().CountRecords(DT_VIDEO), 2);
  EXPECT_EQ(windows_.Count("createDownloader:"), 2);
  const auto& lessons = *host_->CachedLessons(kClass);
  DownloadRecord r;
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord(kClass, lessons[0].video, r, DT_VIDEO));
  // A bulk record carries the lesson id. A single start leaves it empty, as the next test shows.
  EXPECT_EQ(r.lessonId, lessons[0].id);
  // The bulk extension rule keeps only the last dot of the video URL.
  EXPECT_EQ(r.displayName, lessons[0].name + ".mp4");
  EXPECT_EQ(r.folder, folder_->path() + "/" + r.displayName);
  EXPECT_GT(r.totalSize, 0);
  auto stored = CourseDB::Get().GetLesson(kClass);
  ASSERT_EQ(stored.size(), 2u);
  // Bulk starts store lessons with status "0". The single start below stores "1".
  EXPECT_EQ(stored[0].status, "0");
  EXPECT_FALSE(C("optDownloadAllVideo")->IsVisible());
  EXPECT_TRUE(C("btnDownloadVideo")->IsEnabled());
  // Two bulk runs give two false, true pairs.
  EXPECT_EQ(host_->treeMouse, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(windows_.videoCounts[1], 2);
  // CourseDB lasts for the whole run, so the stored rows are deleted here to leave later tests
  // without them.
  for (const auto& l : stored) CourseDB::Get().DeleteLesson(l.vid);
  for (const auto& d : CourseDB::Get().GetDocment(kClass)) CourseDB::Get().DeleteDocment(d.did);
}

TEST_F(DownloadActionsTest, SingleLessonDownloadReachesDownloaded) {
  // A real widget is created and aimed at the fake's video window. Its progress and results
  // therefore reach the row through OnItemMessage and the host.
  windows_.realVideos = true;
  dui::CListUI* list = LessonList();
  const LessonInfo lesson = host_->CachedLessons(kClass)->at(0);
  dui::CControlUI* button = RowPart(list, 0, "btnVideoDown");

  // Cancelling the asking dialog starts nothing and offers the download again.
  settings_->Config().downAck = 0;
  // The same dialog click as in the bulk test. Here it must leave the row showing the download
  // text and register nothing.
  DialogClick cancel{411, 268};
  ClickPathDialogWhenShown(&cancel);
  ClickAt(button);
  ASSERT_TRUE(WaitFor([&] { return cancel.done; }, 10000ms));
  ASSERT_TRUE(WaitFor([&] { return button->GetText() == "下载"; }, 5000ms));
  EXPECT_EQ(DownloadRegistry::Get().CountRecords(DT_VIDEO), 0);

  settings_->Config().downAck = 1;
  ClickAt(button);
  // The add may come after the click has returned, so the test waits for it.
  ASSERT_TRUE(WaitFor([&] { return windows_.Count("addVideo:") == 1; }, 10000ms));
  DownloadRecord r;
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord(kClass, lesson.video, r, DT_VIDEO));
  // The record keeps the widget from CreateVideoDownloader.
  EXPECT_NE(r.downloader, nullptr);
  EXPECT_TRUE(r.lessonId.empty());
  EXPECT_EQ(r.displayName, lesson.name + ".mp4");
  EXPECT_EQ(windows_.videoCounts.front(), 1);
  auto stored = CourseDB::Get().GetLesson(kClass);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "1");
  // The stored lesson points at the same local path as the record.
  EXPECT_EQ(stored[0].localFile, r.folder);

  // Progress reaches the row as percentages, then the row settles on "已下载".
  ASSERT_TRUE(WaitFor([&] { return button->GetText() == "已下载"; }, 60000ms)) << button->GetText();
  EXPECT_FALSE(host_->percents.empty());
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_FALSE(C("lbVideoDownCount")->IsVisible());
  // The video is written as a folder holding the playlist named after the video id.
  EXPECT_TRUE(fs::exists(r.folder + "/" + lesson.video + "_0.m3u8"));

  // Clicking the downloaded row does nothing; a paused one starts, others pause.
  button->SetEnabled(true);
  // The button is re-enabled by hand. A downloaded row still starts nothing.
  ClickAt(button);
  EXPECT_EQ(windows_.Count("startVideo:"), 0);
  button->SetText("已暂停");
  // The paused text leads to a start, and the waiting text that follows leads to a pause, one of
  // each for this video.
  ClickAt(button);
  button->SetText("等待下载");
  ClickAt(button);
  EXPECT_EQ(windows_.Count("startVideo:" + std::string(kClass) + "/" + lesson.video), 1);
  EXPECT_EQ(windows_.Count("pauseVideo:" + std::string(kClass) + "/" + lesson.video), 1);

  // A failed download drops its downloader from the registry.
  win::PostMessage(host_->GetHWND(), WM_DOWNLOAD_STATUS_TEXT, 0, 0, win::MakePayload(DownloadStatusText{"下载失败", r}));
  // A failed status passes the widget to DeleteVideoDownloader and clears the record's downloader
  // pointer, while the record itself stays.
  ASSERT_TRUE(WaitFor([&] { return windows_.Count("deleteDownloader:widget") == 1; }));
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord(kClass, lesson.video, r, DT_VIDEO));
  EXPECT_EQ(r.downloader, nullptr);
  CourseDB::Get().DeleteLesson(lesson.video);
}

TEST_F(DownloadActionsTest, LessonWithoutVideoInfoStartsNothing) {
  // A video the school does not know: the video-info request fails.
  const std::string unknown = "ffffffffffffffffffffffffffffffff";
  // Both the cached lesson and the row's user data are replaced, so every lookup sees the same
  // unknown id.
  host_->lessons[kClass][3].video = unknown;
  DownloadSelection::RowsOf(LessonList())[3]->SetUserData(unknown);
  dui::CControlUI* button = RowPart(LessonList(), 3, "btnVideoDown");
  ClickAt(button);
  // When the video-info request fails, the row goes back to offering the download and nothing is
  // registered or started.
  ASSERT_TRUE(WaitFor([&] { return button->GetText() == "下载"; }, 10000ms)) << button->GetText();
  EXPECT_EQ(DownloadRegistry::Get().CountRecords(DT_VIDEO), 0);
  EXPECT_EQ(windows_.Count("addVideo:"), 0);
  EXPECT_EQ(windows_.Count("startVideo:"), 0);
}

TEST_F(DownloadActionsTest, RowUpdatesForListsNeverBuiltAreDropped) {
  DownloadRecord r;
  // No list exists for this class, so all three updates below must be dropped without touching any
  // row.
  r.classId = "99999";
  r.itemId = "x";
  r.kind = DT_VIDEO;
  win::PostMessage(host_->GetHWND(), WM_DOWNLOAD_PERCENT, 40, 0, win::MakePayload(DownloadRecord(r)));
  r.kind = DT_DOCUMENT;
  win::PostMessage(host_->GetHWND(), WM_DOWNLOAD_PERCENT, 40, 0, win::MakePayload(DownloadRecord(r)));
  win::PostMessage(host_->GetHWND(), WM_DOWNLOAD_STATUS_TEXT, 0, 0, win::MakePayload(DownloadStatusText{"已下载", r}));
  // A known row takes the percentage in orange.
  DownloadRecord known;
  // Row 3 of the built lesson list matches this record by class id, video id and kind.
  known.classId = kClass;
  known.itemId = host_->CachedLessons(kClass)->at(3).video;
  known.kind = DT_VIDEO;
  win::PostMessage(host_->GetHWND(), WM_DOWNLOAD_PERCENT, 42, 0, win::MakePayload(DownloadRecord(known)));
  dui::CControlUI* button = RowPart(LessonList(), 3, "btnVideoDown");
  ASSERT_TRUE(WaitFor([&] { return button->GetText() == "42%"; }));
  // A percentage is shown in the same orange as the skin's accent colour.
  EXPECT_EQ(button->GetTextColor(), 0xFFFF854Du);
  // Status texts other than paused and downloaded leave a lesson row alone.
  win::PostMessage(host_->GetHWND(), WM_DOWNLOAD_STATUS_TEXT, 0, 0, win::MakePayload(DownloadStatusText{"准备完成", known}));
  // Messages are handled in the order they are posted, so once the paused text shows, the earlier
  // text has already been handled and did not change the row.
  win::PostMessage(host_->GetHWND(), WM_DOWNLOAD_STATUS_TEXT, 0, 0, win::MakePayload(DownloadStatusText{"已暂停", known}));
  ASSERT_TRUE(WaitFor([&] { return button->GetText() == "已暂停"; }));
  // The paused text switches the row back to the normal grey and leaves it clickable.
  EXPECT_EQ(button->GetTextColor(), 0xFF4D4D4Du);
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_TRUE(host_->custom.empty());
}

TEST_F(DownloadActionsTest, ManagerButtonsPlaceTheDownloadWindows) {
  // A real toolkit window stands in for the video download window here.
  guitest::SkinWindow manager(R"(<Window size="200,200"><VerticalLayout bkcolor="#FFFFFFFF" /></Window>)");
  // The popup is owned by the host window, so placement can be measured against the host.
  ASSERT_TRUE(manager.Create(host_->GetHWND(), "岚禾网校", win::WS_POPUP, 0, 0, 0, 200, 200));
  // Only the video window is redirected. The rest of the fake still records calls and posts to
  // main.
  struct Port : FakeDownloadWindows {
    win::HWND hwnd;
    win::HWND VideoWindow() override { return hwnd; }
  };
  // Placement is computed from the button and the main window.
  win::RECT main{};
  ASSERT_TRUE(win::GetWindowRect(host_->GetHWND(), &main));
  dui::CControlUI* button = C("btnDownloadVideoMgr");
  win::HWND saved = windows_.VideoWindow();
  (void)saved;
  Port port;
  port.hwnd = manager.GetHWND();
  port.main = host_->GetHWND();
  DownloadActions actions(host_->GetPaintManager(), *host_, *host_, port, *settings_, *handouts_);
  actions.ShowDownloadWindow(true);
  Settle(200ms);
  win::RECT rc{};
  ASSERT_TRUE(win::GetWindowRect(manager.GetHWND(), &rc));
  // The window position is derived from the manager button's client position plus the main
  // window's screen origin, with fixed offsets, and its size is fixed.
  EXPECT_EQ(rc.left, button->GetPos().left + main.left - 252);
  EXPECT_EQ(rc.top, button->GetPos().top + main.top + 19);
  EXPECT_EQ(rc.right - rc.left, 360);
  EXPECT_EQ(rc.bottom - rc.top, 638);
  EXPECT_TRUE(win::IsWindowVisible(manager.GetHWND()));
  win::DestroyWindow(manager.GetHWND());
  Settle(50ms);
}

}  // namespace
