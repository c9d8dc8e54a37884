// About window, tips and the course-tree panel: their timers, placement, size limits,
// notifications and looks (screenshots saved under the build folder's "screenshots").
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "dui/paint_manager.h"
#include "dui/render.h"
#include "gui_input.h"
#include "gui_window.h"
#include "win/window.h"
#include "windows/about_dlg.h"
#include "windows/left_tree_dlg.h"
#include "windows/message_box_dlg.h"
#include "windows/window_ids.h"

namespace {

using guitest::Settle;
using guitest::WaitFor;
using namespace std::chrono_literals;

// Skins name pictures of the program's skin folder.
[[maybe_unused]] const bool kSkinFolder = (dui::CPaintManagerUI::SetResourcePath(QALM_BINARY_DIR "/src/skin"), true);

// A plain 800 by 600 skin with a light grey background; every owner window the tip and tree tests
// open uses it.
constexpr const char* kOwnerSkin = R"(<Window size="800,600"><VerticalLayout bkcolor="#FFF7F7F7"/></Window>)";

// Rough colour match for anti-aliased pictures.
bool Near(unsigned rgb, unsigned want, int tolerance = 24) {
  // Compares red, green and blue separately and ignores any bits above the low 24; for example
  // 0xFF9060 against 0xFF854D differs by 0x0B in green and 0x13 in blue, both within the default
  // 24.
  for (int shift : {16, 8, 0}) {
    int a = (rgb >> shift) & 0xFF, b = (want >> shift) & 0xFF;
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

// Counts pixels inside the area with right and bottom exclusive, so an empty or inverted rectangle
// gives 0.
int CountPixels(GdkPixbuf* pb, const win::RECT& area, const std::function<bool(unsigned)>& pred) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (pred(guitest::PixelAt(pb, x, y))) ++n;
  return n;
}

// Lets tests open a dialog that deletes itself and find out when it is gone.
class AboutForTest : public AboutDlg {
 public:
  using AboutDlg::GetPaintManager;
};

TEST(AboutDlgTest, ShowsTheVersionLineAndDropsTopmostAfter200ms) {
  EXPECT_EQ(AboutDlg::VersionLine(), "岚禾网校:1.1.10.55版本");
  // Made with new and not deleted by the test, since the dialog deletes itself on close; the
  // pointer must not be used once the window is gone.
  auto* about = new AboutForTest;
  win::HWND hwnd = about->Create(nullptr, "关于岚禾网校", win::WS_OVERLAPPEDWINDOW, 0, 0, 0, 416, 556);
  ASSERT_NE(hwnd, nullptr);
  about->CenterWindow();
  about->ShowWindow(true, true);
  // Forces topmost first, so the wait below measures the dialog dropping it rather than a window
  // that never had it.
  win::SetWindowPos(hwnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  EXPECT_TRUE(win::IsTopmost(hwnd));
  // 1500 ms of patience for a drop due after 200 ms leaves room for a slow machine.
  EXPECT_TRUE(WaitFor([&] { return !win::IsTopmost(hwnd); }, 1500ms));
  // The window is found again by its class name and the title passed to Create.
  EXPECT_EQ(win::FindWindow("aboutDlgClass", "关于岚禾网校"), hwnd);

  auto* version = about->GetPaintManager().FindControl("lbVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetText(), "岚禾网校:1.1.10.55版本");

  // 1062 restarts the one-shot timer after a sender made the window topmost again.
  win::SetWindowPos(hwnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  // Taken just before the post, so the still-topmost check below is only enforced when it ran
  // within 150 ms of it.
  auto posted = std::chrono::steady_clock::now();
  win::PostMessage(hwnd, WM_DROP_TOPMOST_LATER);
  // 40 ms is well short of the 200 ms delay, so a restarted timer should not have fired yet.
  Settle(40ms);
  bool stillTopmost = win::IsTopmost(hwnd);
  if (std::chrono::steady_clock::now() - posted < 150ms) {
    EXPECT_TRUE(stillTopmost);  // a loaded machine may be late
  }
  EXPECT_TRUE(WaitFor([&] { return !win::IsTopmost(hwnd); }, 1500ms));

  GdkPixbuf* shot = guitest::Grab(hwnd);
  ASSERT_NE(shot, nullptr);
  // Saved as about_dlg among the screenshots for people to look at; nothing below reads the file
  // back.
  guitest::SavePng(shot, "about_dlg");
  // Banner in the school's orange, white body, orange version text.
  EXPECT_TRUE(Near(guitest::PixelAt(shot, 30, 60), 0xFF9060, 40)) << std::hex << guitest::PixelAt(shot, 30, 60);
  // Compared exactly, unlike the banner, so any tint on the body fails.
  EXPECT_EQ(guitest::PixelAt(shot, 30, 400), 0xFFFFFFu);
  win::RECT vr = version->GetPos();
  // More than 30 near-orange pixels inside the version label's rectangle; glyph edges blend into
  // white, hence the wide tolerance of 40.
  EXPECT_GT(CountPixels(shot, vr, [](unsigned p) { return Near(p, 0xFF854D, 40); }), 30);
  g_object_unref(shot);

  // The skin's close button closes the window, which deletes itself.
  win::POINT close{version->GetPos().left, 0};
  auto* closeBtn = about->GetPaintManager().FindControl("closebtn");
  ASSERT_NE(closeBtn, nullptr);
  // The centre of the close button in client coordinates, turned into screen coordinates below
  // because the click goes to the screen.
  close = win::POINT{(closeBtn->GetPos().left + closeBtn->GetPos().right) / 2,
                     (closeBtn->GetPos().top + closeBtn->GetPos().bottom) / 2};
  win::ClientToScreen(hwnd, &close);
  guitest::Click(close.x, close.y);
  // The window vanishing shows the close went through; the about pointer is dead from here on.
  EXPECT_TRUE(WaitFor([&] { return !win::IsWindow(hwnd); }));
}

// Owners are kept in a list so TearDown destroys and deletes each of them, even when an assertion
// ends a test early.
class TipTest : public ::testing::Test {
 protected:
  guitest::SkinWindow* OpenOwner(int x, int y, int w, int h) {
    auto* owner = new guitest::SkinWindow(kOwnerSkin);
    owners_.push_back(owner);
    EXPECT_TRUE(owner->Open(x, y));
    // Open takes only a position, so the size is set afterwards; the 100 ms settle lets the move
    // land before a tip is placed over the owner.
    win::MoveWindow(owner->GetHWND(), x, y, w, h, true);
    Settle(100ms);
    return owner;
  }
  void TearDown() override {
    // Each window is destroyed and 30 ms of events run before the object that served it is freed.
    for (auto* o : owners_) {
      win::DestroyWindow(o->GetHWND());
      Settle(30ms);
      delete o;
    }
  }
  std::vector<guitest::SkinWindow*> owners_;
};

TEST_F(TipTest, TipSitsCentredAt553AndClosesAfterOneSecond) {
  auto* owner = OpenOwner(100, 40, 800, 600);
  auto start = std::chrono::steady_clock::now();
  win::HWND tip = ShowTip(owner->GetHWND(), "文件不存在");
  ASSERT_NE(tip, nullptr);
  Settle(150ms);
  win::RECT rc{};
  ASSERT_TRUE(win::GetWindowRect(tip, &rc));
  // Worked: 100 + (800 - 144) / 2 = 428, the 144-wide tip centred on the owner; the top is 40 +
  // 553 = 593.
  EXPECT_EQ(rc.left, 100 + (800 - 144) / 2);
  EXPECT_EQ(rc.top, 40 + 553);
  EXPECT_EQ(rc.right - rc.left, 144);
  EXPECT_EQ(rc.bottom - rc.top, 32);
  EXPECT_TRUE(win::IsWindowVisible(tip));
  // Above the windows shown after it, as the login screen is after an expired login.
  EXPECT_TRUE(win::IsTopmost(tip));

  GdkPixbuf* shot = guitest::Grab(tip);
  ASSERT_NE(shot, nullptr);
  guitest::SavePng(shot, "message_box_dlg");
  // A pixel near the left edge, away from the text, must be the exact background grey.
  EXPECT_EQ(guitest::PixelAt(shot, 6, 16), 0x292929u);
  // The Chinese text is drawn in white over the dark grey.
  EXPECT_GT(CountPixels(shot, win::RECT{20, 4, 124, 28}, [](unsigned p) { return Near(p, 0xFFFFFF, 60); }), 25);
  g_object_unref(shot);

  // Every glyph of the tip's text exists in the tip's font.
  {
    // The 10 by 10 surface only gives Pango a cairo context; nothing is drawn on it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    cairo_t* cr = cairo_create(surface);
    dui::FontInfo font;
    font.family = "WenQuanYi Micro Hei";
    font.size = 13;
    PangoLayout* layout = dui::CreateTextLayout(cr, font, "文件不存在", 144, dui::DT_SINGLELINE);
    // No unknown glyphs means the family has every character of the text, so the tip shows no
    // missing-glyph boxes.
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }

  ASSERT_TRUE(WaitFor([&] { return !win::IsWindow(tip); }, 3000ms));
  auto lived = std::chrono::steady_clock::now() - start;
  // At least 950 ms rather than 1000 allows for timer and clock granularity; under 3000 ms bounds
  // the test.
  EXPECT_GE(lived, 950ms);
  EXPECT_LT(lived, 3000ms);
}

TEST_F(TipTest, TipOverANarrowOwnerStartsLeftOfItAndSeveralTipsCloseOnTheirOwn) {
  auto* narrow = OpenOwner(300, 20, 100, 700);
  win::HWND first = ShowTip(narrow->GetHWND(), "请检查网络连接");
  // The 400 ms gap makes the second tip end later than the first, which the checks below rely on.
  Settle(400ms);
  win::HWND second = ShowTip(narrow->GetHWND(), "登陆失效，重新登陆");
  win::RECT rc{};
  ASSERT_TRUE(win::GetWindowRect(first, &rc));
  // Worked: (100 - 144) / 2 is -22, so the 144-wide tip starts at 278, 22 pixels left of the
  // narrower owner.
  EXPECT_EQ(rc.left, 300 + (100 - 144) / 2);  // 278: left of the owner
  EXPECT_LT(rc.left, 300);
  ASSERT_TRUE(WaitFor([&] { return !win::IsWindow(first); }, 3000ms));
  EXPECT_TRUE(win::IsWindow(second));  // its own second is not over yet
  EXPECT_TRUE(WaitFor([&] { return !win::IsWindow(second); }, 3000ms));
}

TEST_F(TipTest, AnOwnerNotOnTheScreenLeavesTheTipToTheWorkArea) {
  auto* owner = OpenOwner(0, 0, 800, 600);
  // With the owner hidden, the tip is centred on the primary work area instead, still 553 below
  // its top.
  win::ShowWindow(owner->GetHWND(), win::SW_HIDE);
  Settle(100ms);
  win::HWND tip = ShowTip(owner->GetHWND(), "登陆失效，重新登陆");
  ASSERT_NE(tip, nullptr);
  win::RECT work{}, rc{};
  ASSERT_TRUE(win::GetWorkArea(nullptr, &work));
  ASSERT_TRUE(win::GetWindowRect(tip, &rc));
  EXPECT_EQ(rc.left, work.left + (work.right - work.left - 144) / 2);
  EXPECT_EQ(rc.top, work.top + 553);
  EXPECT_TRUE(WaitFor([&] { return !win::IsWindow(tip); }, 3000ms));
}

TEST(TipPlacement, FollowsTheOwnerRectangle) {
  struct Case {
    win::RECT owner;
    int x, y;
  } cases[] = {
      {{0, 0, 800, 600}, 328, 553},
      {{10, 20, 154, 100}, 10, 573},     // exactly as wide as the tip
      {{10, 20, 110, 100}, -12, 573},    // narrower: left of the owner
      {{10, 20, 111, 100}, -11, 573},    // odd difference truncates towards zero
  };
  for (const auto& c : cases) {
    // Only the owner rectangle goes in: left is owner.left + (width - 144) / 2 and top is
    // owner.top + 553; for {10,20,111,100} that is 10 + (-43 / 2) = 10 - 21 = -11, because integer
    // division truncates towards zero.
    win::RECT at = MessageBoxDlg::PlaceOver(c.owner);
    EXPECT_EQ(at.left, c.x);
    EXPECT_EQ(at.top, c.y);
    EXPECT_EQ(at.right - at.left, 144);
    EXPECT_EQ(at.bottom - at.top, 32);
  }
}

// Records every selection; only nodes with non-empty user data (the class rows) become current, so
// selecting an exam row leaves the current class unchanged.
class FakeHost : public CourseTreeHost {
 public:
  dui::CTreeNodeUI* GetCurrentClassNode() override { return current; }
  void OnClassSelected(dui::CTreeNodeUI* node) override {
    selected.push_back(node);
    if (!node->GetUserData().empty()) current = node;
  }
  dui::CTreeNodeUI* current = nullptr;
  std::vector<dui::CTreeNodeUI*> selected;
};

class TreeForTest : public LeftTreeDlg {
 public:
  using LeftTreeDlg::GetPaintManager;
};

class LeftTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = new guitest::SkinWindow(kOwnerSkin);
    ASSERT_TRUE(owner_->Open(50, 50));
    tree_ = new TreeForTest;
    // Created at zero size and given its 260 by 400 size by the move that follows.
    ASSERT_NE(tree_->Create(owner_->GetHWND(), "", win::WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    win::MoveWindow(tree_->GetHWND(), 51, 126, 260, 400, true);
    tree_->ShowWindow(true, false);
    // Cleared again in TearDown before the panel is destroyed, so nothing reaches host_ once the
    // test is over.
    SetCourseTreeHost(&host_);
    Settle(200ms);
    // Drops the messages posted while the panel was created and sized, so LastReportedWidth sees
    // only the test's own resizes.
    owner_->custom.clear();
  }
  void TearDown() override {
    SetCourseTreeHost(nullptr);
    win::DestroyWindow(tree_->GetHWND());
    Settle(30ms);
    delete tree_;
    win::DestroyWindow(owner_->GetHWND());
    Settle(30ms);
    delete owner_;
  }
  // A row with a title label: height 60 gets font 6, any other height font 0; Add passes ownership
  // to the parent or the tree, so the returned pointer must not be deleted.
  dui::CTreeNodeUI* AddNode(dui::CTreeNodeUI* parent, const std::string& name, const std::string& classId, int height) {
    auto node = std::make_unique<dui::CTreeNodeUI>();
    node->SetName(name);
    node->SetUserData(classId);
    node->SetFixedHeight(height);
    auto title = std::make_unique<dui::CLabelUI>();
    title->SetName("lbTitle");
    title->SetText(name);
    title->SetTextColor(0xFF4D4D4D);
    title->SetFont(height == 60 ? 6 : 0);
    node->Add(std::move(title));
    dui::CTreeNodeUI* raw = node.get();
    if (parent)
      parent->Add(std::move(node));
    else
      tree_->GetTreeView()->Add(std::move(node));
    return raw;
  }
  // Scans the owner's custom messages from newest to oldest and returns the lParam of the latest
  // tree-width report, or -1 when none has arrived.
  int LastReportedWidth() {
    for (auto it = owner_->custom.rbegin(); it != owner_->custom.rend(); ++it)
      if (it->id == WM_MAINDLG_TREE_WIDTH) return static_cast<int>(it->lParam);
    return -1;
  }

  guitest::SkinWindow* owner_ = nullptr;
  TreeForTest* tree_ = nullptr;
  FakeHost host_;
};

TEST_F(LeftTreeTest, WidthStaysBetween248And375AndEachSizeIsReportedToTheParent) {
  win::MINMAXINFO info{};
  info.ptMaxTrackSize = win::POINT{5000, 5000};
  // The maximum is preset to 5000, so reading back 375 shows the panel lowered it.
  win::SendMessage(tree_->GetHWND(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 248);
  EXPECT_EQ(info.ptMaxTrackSize.x, 375);

  struct Case {
    int asked, expected;
  } cases[] = {{300, 300}, {120, 248}, {600, 375}, {375, 375}, {248, 248}};
  // Each asked width is clamped into 248..375: 120 becomes 248, 600 becomes 375, and the limits
  // themselves pass unchanged.
  for (const auto& c : cases) {
    win::MoveWindow(tree_->GetHWND(), 51, 126, c.asked, 400, true);
    // The report comes as a message, so the test waits for it and only then compares the real
    // window width.
    ASSERT_TRUE(WaitFor([&] { return LastReportedWidth() == c.expected; })) << "asked " << c.asked;
    win::RECT rc{};
    win::GetWindowRect(tree_->GetHWND(), &rc);
    EXPECT_EQ(rc.right - rc.left, c.expected);
  }
}

TEST_F(LeftTreeTest, DraggingTheRightEdgeStopsAtTheLimits) {
  win::RECT rc{};
  win::GetWindowRect(tree_->GetHWND(), &rc);
  int y = (rc.top + rc.bottom) / 2;
  // The press lands 2 pixels inside the right edge, where a drag resizes the panel.
  guitest::MoveTo(rc.right - 2, y);
  guitest::PressButton(1);
  // Steps of 25 pixels out to 250 past the edge; from 260 that asks for about 510, well over the
  // 375 limit.
  for (int x = rc.right; x <= rc.right + 250; x += 25) guitest::MoveTo(x, y);
  guitest::ReleaseButton(1);
  ASSERT_TRUE(WaitFor([&] {
    win::RECT now{};
    win::GetWindowRect(tree_->GetHWND(), &now);
    return now.right - now.left == 375;
  })) << "the drag did not widen the panel to its limit";
  EXPECT_TRUE(WaitFor([&] { return LastReportedWidth() == 375; }));

  win::GetWindowRect(tree_->GetHWND(), &rc);
  guitest::MoveTo(rc.right - 2, y);
  guitest::PressButton(1);
  // Moves left to 50 pixels from the left edge, far below the 248 minimum.
  for (int x = rc.right; x >= rc.left + 50; x -= 25) guitest::MoveTo(x, y);
  guitest::ReleaseButton(1);
  EXPECT_TRUE(WaitFor([&] {
    win::RECT now{};
    win::GetWindowRect(tree_->GetHWND(), &now);
    return now.right - now.left == 248;
  }));
}

TEST_F(LeftTreeTest, SelectionsGoToTheHostAndAClickOnAParentFoldsIt) {
  dui::CTreeViewUI* tree = tree_->GetTreeView();
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->GetListInfo().showRowLine);
  EXPECT_EQ(tree->GetListInfo().lineColor, 0x00F9F9F9u);

  // The exam row has no user data and is 60 high; its class rows carry the ids 101 and 102.
  dui::CTreeNodeUI* exam = AddNode(nullptr, "一级建造师", "", 60);
  exam->GetFolderButton()->SetName("treeFolder");
  dui::CTreeNodeUI* first = AddNode(exam, "建设工程经济", "101", 44);
  AddNode(exam, "建设工程法规", "102", 44);
  Settle(150ms);

  // A class row: the host hears about it.
  win::POINT p{first->GetPos().right - 40, (first->GetPos().top + first->GetPos().bottom) / 2};
  // A point 40 pixels in from the row's right end, converted from the panel's client coordinates
  // to screen coordinates.
  win::ClientToScreen(tree_->GetHWND(), &p);
  guitest::Click(p.x, p.y);
  ASSERT_TRUE(WaitFor([&] { return !host_.selected.empty(); }));
  EXPECT_EQ(host_.selected.back(), first);
  // The row has user data, so FakeHost makes it current.
  EXPECT_EQ(host_.current, first);

  GdkPixbuf* shot = guitest::Grab(tree_->GetHWND());
  ASSERT_NE(shot, nullptr);
  guitest::SavePng(shot, "left_tree_dlg");
  // The selected row in the school's orange.
  EXPECT_EQ(guitest::PixelAt(shot, 200, first->GetPos().top + 4), 0xFF854Du);
  g_object_unref(shot);

  // A press on the exam row folds it (its folder check box toggles); selecting the
  // exam row reaches the host, which keeps its class.
  win::POINT e{exam->GetPos().right - 40, (exam->GetPos().top + exam->GetPos().bottom) / 2};
  win::ClientToScreen(tree_->GetHWND(), &e);
  guitest::Click(e.x, e.y);
  ASSERT_TRUE(WaitFor([&] { return !exam->IsExpanded(); }));
  EXPECT_FALSE(first->IsVisible());
  // The exam row has empty user data, so the host's current class stays the first row.
  EXPECT_EQ(host_.current, first);

  // The folder button unfolds it again.
  auto folderPoint = [&] {
    const win::RECT& r = exam->GetFolderButton()->GetPos();
    win::POINT f{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(tree_->GetHWND(), &f);
    return f;
  };
  win::POINT f = folderPoint();
  guitest::Click(f.x, f.y);
  ASSERT_TRUE(WaitFor([&] { return exam->IsExpanded() && first->IsVisible(); }));

  // With no row selected, the folder's "click" asks the host's class to be selected again.
  tree->SelectItem(-1, false, false);
  f = folderPoint();
  guitest::Click(f.x, f.y);
  EXPECT_TRUE(WaitFor([&] { return tree->GetCurSel() == tree->GetItemIndex(first); }));
}

}  // namespace
