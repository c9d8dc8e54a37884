// The download folder dialog and the download settings panel on a real X server,
// driven by real input (screenshots under the build folder's "screenshots").
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"
#include "download/download_record.h"
#include "dui/combo.h"
#include "dui/label.h"
#include "dui/option.h"
#include "gui_input.h"
#include "gui_window.h"
#include "shell/folders.h"
#include "win/window.h"
#include "windows/down_set_panel.h"
#include "windows/download_folder_picker.h"
#include "windows/download_path_set_dlg.h"
#include "windows/download_settings.h"
#include "windows/message_box_dlg.h"

namespace {

using guitest::Settle;
using guitest::WaitFor;
using namespace std::chrono_literals;

// Registered as a global environment, so its SetUp runs once before any test; a failed InitGui
// stops the run with "no X display". The name and argument arrays are static, writable char arrays
// because argv holds char* and not pointers to literals.
class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int argc = 1;
    static char name[] = "download_settings_gui_test";
    static char* args[] = {name, nullptr};
    char** argv = args;
    ASSERT_TRUE(win::InitGui(&argc, &argv)) << "no X display";
    // Skins such as the dialog's and the included down_set_panel.xml are looked up under the build
    // tree's src/skin folder.
    dui::CPaintManagerUI::SetResourcePath(QALM_BINARY_DIR "/src/skin");
  }
};
// gtest takes ownership of the environment; the constant exists only so the registration runs
// during static initialisation.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Runs script from inside the next modal loop (or the next loop pass).
void DuringModal(std::function<void()> script) {
  // The script goes to the heap because the C callback receives only a gpointer. The unary plus
  // turns the capture-less lambda into a plain function pointer. The callback runs the script
  // once, deletes it and returns G_SOURCE_REMOVE, so it never repeats. Because ShowModal spins its
  // own loop, a script queued just before ShowModal fires while ShowModal is still blocking.
  g_idle_add(
      +[](gpointer p) -> gboolean {
        auto* f = static_cast<std::function<void()>*>(p);
        (*f)();
        delete f;
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(script)));
}

// Looks the dialog up by the class name and title it declares. It is used where the test holds no
// object for the dialog because ChooseDownloadDir creates it.
win::HWND FindPathDialog() { return win::FindWindow(DownloadPathSetDlg::kClassName, DownloadPathSetDlg::kTitle); }

// A point of the dialog in screen coordinates from its client coordinates.
void ClickIn(win::HWND hwnd, int x, int y) {
  // guitest::Click takes screen coordinates, so the client point is converted first.
  win::POINT p{x, y};
  win::ClientToScreen(hwnd, &p);
  guitest::Click(p.x, p.y);
}

// Exposes the protected paint manager and adds lookups by control name through m_pm. Each lookup
// dereferences FindControl's result, so the name must exist in the dialog's skin.
class PathDialogForTest : public DownloadPathSetDlg {
 public:
  using DownloadPathSetDlg::DownloadPathSetDlg;
  using DownloadPathSetDlg::GetPaintManager;
  win::POINT Center(const std::string& name) {
    auto* c = m_pm.FindControl(name);
    // Takes the midpoint of the control's client rectangle and converts it to screen coordinates.
    // For example, left 400 and right 500 give x 450 before the conversion.
    win::POINT p{(c->GetPos().left + c->GetPos().right) / 2, (c->GetPos().top + c->GetPos().bottom) / 2};
    win::ClientToScreen(m_hWnd, &p);
    return p;
  }
  std::string Text(const std::string& name) { return m_pm.FindControl(name)->GetText(); }
};

// For video the size is in bytes and is shown in whole units: 1536 bytes gives 1KB, 3·2^30 gives
// 3GB, and 500 bytes still shows 1KB. A document's number is printed as megabytes unchanged (2048
// gives 2048MB, 0 gives 0MB). An avatar gives no text.
TEST(DownloadPathSetDlgTest, SizeTexts) {
  struct Case {
    int kind;
    int64_t size;
    const char* text;
  } cases[] = {
      {DT_VIDEO, 1536, "1KB"},          {DT_VIDEO, 3221225472LL, "3GB"}, {DT_VIDEO, 500, "1KB"},
      {DT_VIDEO, 5LL << 20, "5MB"},     {DT_VIDEO, 1LL << 40, "1TB"},    {DT_DOCUMENT, 0, "0MB"},
      {DT_DOCUMENT, 2048, "2048MB"},    {DT_AVATAR, 1536, ""},
  };
  // The size is streamed into the message so a failure names its row.
  for (const Case& c : cases) EXPECT_EQ(DownloadPathSetDlg::SizeText(c.kind, c.size), c.text) << c.size;
}

class PathDialogTest : public ::testing::Test {
 protected:
  // The picker lambdas capture locals of the test by reference, so the hook is cleared before
  // those locals die.
  void TearDown() override { SetDownloadFolderPicker(nullptr); }
};

TEST_F(PathDialogTest, ShowsKindSizeAndFolderAndPicksAnotherFolder) {
  // One answer per click of the change button, in order. The empty answer acts as a cancelled
  // picker, the second is a folder without a trailing slash, and the last is the root. next counts
  // the calls.
  std::vector<std::string> answers = {"", "/srv/讲义", "/"};
  size_t next = 0;
  SetDownloadFolderPicker([&](win::HWND) { return answers[next++]; });

  PathDialogForTest dlg(DT_DOCUMENT, 0, "/home/学生/download/");
  // The size 623×320 is the one the centring test in DownSetPanelTest expects. Create returns a
  // null handle on failure.
  ASSERT_NE(dlg.Create(nullptr, DownloadPathSetDlg::kTitle, win::WS_POPUP, 0, 120, 80, 623, 320), nullptr);
  win::UINT result = 0;
  std::string shot;
  // The script must be queued before ShowModal. It waits for visibility because the idle callback
  // can run before the window is mapped.
  DuringModal([&] {
    ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(dlg.GetHWND()); }));
    Settle(200ms);
    EXPECT_EQ(dlg.Text("lbDownPathInfo"), "把讲义下载到下列目录");
    EXPECT_EQ(dlg.Text("lbDownFileSize"), "文件大小：0MB");
    EXPECT_EQ(dlg.Text("lbDownDefPath"), "/home/学生/download/");
    // The grab is released with g_object_unref once the pixels are read.
    GdkPixbuf* pb = guitest::Grab(dlg.GetHWND());
    shot = guitest::SavePng(pb, "download_path_set_dlg");
    // White body, orange OK button.
    win::POINT ok = dlg.Center("btnOk");
    win::ScreenToClient(dlg.GetHWND(), &ok);
    // PixelAt returns 0xRRGGBB, which is why red is read with >> 16 and blue with & 0xFF.
    EXPECT_EQ(guitest::PixelAt(pb, 300, 222), 0xFFFFFFu);
    // The sample is taken 30 pixels left of the OK centre. The checks pass for any colour with red
    // above 0xF0 and blue below 0x80.
    unsigned okPixel = guitest::PixelAt(pb, ok.x - 30, ok.y);
    EXPECT_GT((okPixel >> 16) & 0xFF, 0xF0u) << std::hex << okPixel;
    EXPECT_LT(okPixel & 0xFF, 0x80u) << std::hex << okPixel;
    g_object_unref(pb);

    // Cancelled picker: the proposal stays.
    win::POINT change = dlg.Center("btnChangeDir");
    // The picker answers "" here. Nothing changes, so the test settles instead of waiting for a
    // condition.
    guitest::Click(change.x, change.y);
    Settle(150ms);
    EXPECT_EQ(dlg.Text("lbDownDefPath"), "/home/学生/download/");
    // A picked folder gets its "/"; the root gets no second one.
    guitest::Click(change.x, change.y);
    // The label and its tooltip both change, so both must be updated from the same value.
    EXPECT_TRUE(WaitFor([&] { return dlg.Text("lbDownDefPath") == "/srv/讲义/"; }));
    EXPECT_EQ(dlg.GetPaintManager().FindControl("lbDownDefPath")->GetToolTip(), "/srv/讲义/");
    guitest::Click(change.x, change.y);
    EXPECT_TRUE(WaitFor([&] { return dlg.Text("lbDownDefPath") == "/"; }));
    win::POINT okPt = dlg.Center("btnOk");
    // OK ends the modal loop with 1. GetFolder then returns the last shown folder, "/".
    guitest::Click(okPt.x, okPt.y);
  });
  result = dlg.ShowModal();
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(dlg.GetFolder(), "/");
  // Three clicks made exactly three picker calls, with no extra call from opening or closing.
  EXPECT_EQ(next, 3u);
}

TEST_F(PathDialogTest, CancelCloseAndTooLongFolder) {
  // A fresh dialog is made for each button. Both cancel and the close button are expected to make
  // ShowModal return 2.
  for (const char* button : {"btnCancel", "closebtn"}) {
    // The folder is 301 characters long.
    std::string longFolder = "/" + std::string(300, 'x');
    SetDownloadFolderPicker([&](win::HWND) { return longFolder; });
    PathDialogForTest dlg(DT_VIDEO, 3221225472LL, "/data/");
    ASSERT_NE(dlg.Create(nullptr, DownloadPathSetDlg::kTitle, win::WS_POPUP, 0, 120, 80, 623, 320), nullptr);
    DuringModal([&] {
      ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(dlg.GetHWND()); }));
      Settle(150ms);
      EXPECT_EQ(dlg.Text("lbDownPathInfo"), "把课件下载到下列目录");
      EXPECT_EQ(dlg.Text("lbDownFileSize"), "文件大小：3GB");
      // A folder too long for the settings is refused with a tip; the proposal stays.
      win::POINT change = dlg.Center("btnChangeDir");
      guitest::Click(change.x, change.y);
      // The expectation passes if either lookup finds a MessageBoxDlg: the first waits up to 1500
      // ms with an empty title, and the second passes a null title.
      EXPECT_TRUE(WaitFor([] { return win::FindWindow(MessageBoxDlg::kClassName, "") != nullptr; }, 1500ms) ||
                  win::FindWindow(MessageBoxDlg::kClassName, nullptr) != nullptr);
      EXPECT_EQ(dlg.Text("lbDownDefPath"), "/data/");
      win::POINT p = dlg.Center(button);
      guitest::Click(p.x, p.y);
    });
    EXPECT_EQ(dlg.ShowModal(), 2u) << button;
  }
  Settle(1200ms);  // let the tips close
}

// A window standing in for the main window: the settings panel's controls and the
// frame controls it shows and hides.
constexpr const char* kHostSkin = R"(<Window size="900,560">
  <Font id="0" name="WenQuanYi Micro Hei" size="12" default="true" />
  <Font id="5" name="WenQuanYi Micro Hei" size="15" bold="true" />
  <Font id="7" name="WenQuanYi Micro Hei" size="13" />
  <VerticalLayout bkcolor="#FFF7F7F7">
    <VerticalLayout name="wLeft" float="true" pos="0,0,1,1" />
    <HorizontalLayout name="hLayLesson" float="true" pos="0,0,1,1" />
    <Option name="optMyCourse" group="page" selected="true" float="true" pos="0,0,1,1" />
    <Option name="optMyQuestions" group="page" float="true" pos="0,0,1,1" />
    <VerticalLayout name="vLayNoLesson" visible="false" />
    <VerticalLayout name="vlQuestions" visible="false" />
    <VerticalLayout name="vlPersonInfo" visible="false" />
    <VerticalLayout name="vlMain" bkcolor="#FFFFFFFF"><Label text="课程" /></VerticalLayout>
    <Include source="down_set_panel.xml" />
  </VerticalLayout>
</Window>)";

// Implements the host interface by recording each request as a string in calls, so tests can
// compare the order in which the panel drives the frame. Notify gives the panel the first chance
// at every event; when the panel returns true, the window's own handling is skipped.
class PanelHost : public guitest::SkinWindow, public DownSetPanelHost {
 public:
  PanelHost() : guitest::SkinWindow(kHostSkin) {}
  void Notify(dui::TNotifyUI& msg) override {
    if (panel && panel->Notify(msg)) return;
    SkinWindow::Notify(msg);
  }
  // courses is what HasCourses reports. A test sets it to false to reach the no-lesson branch of
  // saving.
  bool HasCourses() override { return courses; }
  void ShowTreeWindow(bool show) override { calls.push_back(show ? "tree:show" : "tree:hide"); }
  void HideBrowser() override { calls.push_back("browser:hide"); }
  void ShowNoLessonView() override { calls.push_back("nolesson"); }
  void ShowQuestionsView() override { calls.push_back("questions"); }

  std::unique_ptr<DownSetPanel> panel;
  bool courses = true;
  std::vector<std::string> calls;
};

class DownSetPanelTest : public ::testing::Test {
 protected:
  // XDG_DATA_HOME is overwritten to point at the per-test temporary directory before
  // DownloadSettings is made. The panel is built last because it takes the opened host's paint
  // manager, the settings and the host.
  void SetUp() override {
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
    // The same account is later passed to ReadDownSetConfig to read the stored record back.
    gLoginAccount = "13800000003";
    host_ = new PanelHost;
    ASSERT_TRUE(host_->Open(60, 40));
    settings_ = std::make_unique<DownloadSettings>();
    host_->panel = std::make_unique<DownSetPanel>(host_->GetPaintManager(), *settings_, host_);
  }
  // The panel holds the host's paint manager and host pointer, so it is destroyed before the
  // window. The settle lets the destroy messages run before the host object is deleted.
  void TearDown() override {
    SetDownloadFolderPicker(nullptr);
    host_->panel.reset();
    win::DestroyWindow(host_->GetHWND());
    Settle(50ms);
    delete host_;
    gLoginAccount.clear();
  }
  template <class T>
  T* C(const char* name) {
    return host_->As<T>(name);
  }
  void ClickOn(const char* name) {
    // The 120 ms settle gives the click's events time to reach the panel before the test checks
    // state.
    win::POINT p = host_->CenterOf(name);
    guitest::Click(p.x, p.y);
    Settle(120ms);
  }
  TempDir dir_;
  PanelHost* host_ = nullptr;
  std::unique_ptr<DownloadSettings> settings_;
};

TEST_F(DownSetPanelTest, FirstStartShowsDefaultsAndSavingStoresTheChoice) {
  // On a first start, with no stored record, both folder labels are expected to show this default
  // folder.
  const std::string download = GetDownloadDir();
  host_->panel->ShowDownSetPanel();
  Settle(200ms);
  EXPECT_TRUE(C<dui::CControlUI>("vlDownSetInfo")->IsVisible());
  EXPECT_FALSE(C<dui::CControlUI>("vlMain")->IsVisible());
  EXPECT_TRUE(C<dui::CControlUI>("wLeft")->IsVisible());
  // Showing the panel asks the frame to show the tree and then hide the browser, in that order.
  EXPECT_EQ(host_->calls, (std::vector<std::string>{"tree:show", "browser:hide"}));
  EXPECT_TRUE(C<dui::COptionUI>("optPrevDownDir")->IsSelected());
  EXPECT_FALSE(C<dui::COptionUI>("optSelectDownDir")->IsSelected());
  EXPECT_EQ(C<dui::CLabelUI>("lbPreDownDir")->GetText(), download);
  EXPECT_EQ(C<dui::CLabelUI>("lbPreDownDir")->GetToolTip(), download);
  EXPECT_EQ(C<dui::CLabelUI>("lbSpecifyDownDir")->GetText(), download);
  // 0xFF999999 is the ARGB grey of the own-folder label while its option is off. Once the option
  // is selected the label turns 0xFF292929.
  EXPECT_EQ(C<dui::CLabelUI>("lbSpecifyDownDir")->GetTextColor(), 0xFF999999u);
  EXPECT_FALSE(C<dui::CControlUI>("btnChangeDir")->IsEnabled());
  EXPECT_EQ(C<dui::CComboUI>("cbDownAsk")->GetCurSel(), 0);

  // Choosing the own folder enables the picker; the picked folder shows in the label.
  SetDownloadFolderPicker([](win::HWND) { return std::string("/srv/课程资料"); });
  ClickOn("optSelectDownDir");
  EXPECT_TRUE(C<dui::COptionUI>("optSelectDownDir")->IsSelected());
  EXPECT_FALSE(C<dui::COptionUI>("optPrevDownDir")->IsSelected());
  EXPECT_EQ(C<dui::CLabelUI>("lbSpecifyDownDir")->GetTextColor(), 0xFF292929u);
  EXPECT_TRUE(C<dui::CControlUI>("btnChangeDir")->IsEnabled());
  ClickOn("btnChangeDir");
  // The picked folder comes back with a trailing "/" added.
  EXPECT_EQ(C<dui::CLabelUI>("lbSpecifyDownDir")->GetText(), "/srv/课程资料/");

  // "do not ask" from the drop-down: its second row under the combo.
  auto* combo = C<dui::CComboUI>("cbDownAsk");
  ClickOn("cbDownAsk");
  ASSERT_TRUE(WaitFor([&] { return combo->IsDropDownOpen(); }));
  Settle(150ms);
  win::POINT below = host_->PointIn("cbDownAsk", 60, combo->GetHeight() + 36 + 18);
  guitest::Click(below.x, below.y);
  // The selection arrives through the list's events, so the test polls for index 1 instead of
  // reading it at once.
  EXPECT_TRUE(WaitFor([&] { return combo->GetCurSel() == 1; }));
  Settle(200ms);

  GdkPixbuf* pb = guitest::Grab(host_->GetHWND());
  guitest::SavePng(pb, "down_set_panel");
  g_object_unref(pb);

  ClickOn("btnDownSetSave");
  EXPECT_TRUE(C<dui::CControlUI>("vlMain")->IsVisible());
  EXPECT_FALSE(C<dui::CControlUI>("vlDownSetInfo")->IsVisible());
  // The record is read from the settings file for the logged-in account. downAck holds the combo
  // index, 1, and prevDownDir keeps the default folder even though it is not chosen.
  auto stored = ReadDownSetConfig(settings_->File(), "13800000003");
  ASSERT_TRUE(stored.has_value());
  EXPECT_FALSE(stored->prevDown);
  EXPECT_TRUE(stored->specifyDown);
  EXPECT_EQ(stored->prevDownDir, download);
  EXPECT_EQ(stored->specifyDownDir, "/srv/课程资料/");
  EXPECT_EQ(stored->downAck, 1);

  // Opening the panel again reads the stored record back into the controls.
  C<dui::COptionUI>("optPrevDownDir")->Selected(true);
  host_->panel->ShowDownSetPanel();
  EXPECT_TRUE(C<dui::COptionUI>("optSelectDownDir")->IsSelected());
  EXPECT_EQ(C<dui::CComboUI>("cbDownAsk")->GetCurSel(), 1);
  // Without courses, saving goes back to the page the frame shows.
  host_->courses = false;
  host_->calls.clear();
  host_->panel->SaveDownSetConfig();
  EXPECT_EQ(host_->calls, (std::vector<std::string>{"nolesson"}));
}

// ChooseDownloadDir shows the path dialog modally, placed by SetDialogPlacement over vlMain. Pass
// 0 clicks cancel at (411,268) and expects false. Pass 1 clicks OK at (531,268) and expects true.
TEST_F(DownSetPanelTest, AskingDialogIsCentredOnTheContentAreaAndItsButtonsDecide) {
  auto* vlMain = C<dui::CControlUI>("vlMain");
  settings_->SetDialogPlacement(host_->GetHWND(), vlMain);
  settings_->Load();
  for (int pass = 0; pass < 2; ++pass) {
    DuringModal([&] {
      win::HWND dlg = nullptr;
      ASSERT_TRUE(WaitFor([&] { return (dlg = FindPathDialog()) && win::IsWindowVisible(dlg); }));
      Settle(200ms);
      win::RECT rc{}, area = vlMain->GetPos();
      ASSERT_TRUE(win::GetWindowRect(dlg, &rc));
      // Centres the 623×320 box in vlMain's client rectangle with integer division. For example,
      // an area 900 wide starting at 0 gives a left edge of 138. The point is then converted to
      // screen coordinates to compare with GetWindowRect.
      win::POINT origin{area.left + (area.right - area.left - 623) / 2, area.top + (area.bottom - area.top - 320) / 2};
      win::ClientToScreen(host_->GetHWND(), &origin);
      EXPECT_EQ(rc.left, origin.x);
      EXPECT_EQ(rc.top, origin.y);
      EXPECT_EQ(rc.right - rc.left, 623);
      EXPECT_EQ(rc.bottom - rc.top, 320);
      // The skin's buttons sit at the bottom right: OK, and cancel left of it.
      ClickIn(dlg, pass == 0 ? 411 : 531, 268);
    });
    std::string folder;
    // The call blocks in the modal loop until the script's click ends it. folder is only checked
    // when the call returns true.
    bool ok = settings_->ChooseDownloadDir(DT_VIDEO, 1536, folder);
    EXPECT_EQ(ok, pass == 1);
    if (ok) {
      // No picker ran, so the folder is the default download folder.
      EXPECT_EQ(folder, GetDownloadDir());
    }
    // Gives the closed dialog's window time to go before the next pass looks one up by class and
    // title.
    Settle(100ms);
  }
}

}  // namespace
