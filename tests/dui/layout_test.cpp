// Layout rules, scrolling, hit testing and clipped painting, without a display: the
// paint manager lays out at the skin's size when it has no window.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "dui/container.h"
#include "dui/dialog_builder.h"
#include "dui/paint_manager.h"
#include "dui/vertical_layout.h"

namespace dui {
namespace {

// One control name with the rectangle it must have after layout.
struct Expect {
  const char* name;
  RECT rc;
};

struct LayoutCase {
  const char* title;
  const char* skin;  // the root gets the whole <Window size>
  std::vector<Expect> expects;
};

// Rectangles are compared as "left,top,right,bottom" strings so that a failed EXPECT_EQ prints
// both values readably.
std::string Rect(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Worked numbers for some cases. In the first, 100 minus 30 minus 20 leaves 50 for b, which spans
// 30-80. With inset and childpadding, the inner area is x 10-190 and y 5-95, a takes 5-25, and b
// starts after the 4-pixel gap at 29. With padding, a spans 5-105 and 6-42 (50 - 8 = 42), and b
// starts at 105 + 7 = 112.
TEST(Layout, Rules) {
  // More worked numbers. With max and min, the even share would be 100 each; a stops at 50 and c
  // grows to 200, so b gets the 50 that remains. With fixed sizes, a's height of 80 is cut to 30
  // and its width of 10 raised to 40, while b's height of 5 is raised to 15 and its width capped
  // at 60. Even shares give 100/3 = 33, and c takes 34. With overfull children, a and b use 80 of
  // 50, so c gets zero height at 80.
  const std::vector<LayoutCase> cases = {
      {"fixed heights and a stretch child share a vertical layout",
       R"(<Window size="200,100"><VerticalLayout><Control name="a" height="30"/><Control name="b"/><Control name="c" height="20"/></VerticalLayout></Window>)",
       {{"a", {0, 0, 200, 30}}, {"b", {0, 30, 200, 80}}, {"c", {0, 80, 200, 100}}}},
      {"inset and childpadding",
       R"(<Window size="200,100"><VerticalLayout inset="10,5,10,5" childpadding="4"><Control name="a" height="20"/><Control name="b"/></VerticalLayout></Window>)",
       {{"a", {10, 5, 190, 25}}, {"b", {10, 29, 190, 95}}}},
      {"padding is an outer margin",
       R"(<Window size="300,50"><HorizontalLayout><Control name="a" width="100" padding="5,6,7,8"/><Control name="b"/></HorizontalLayout></Window>)",
       {{"a", {5, 6, 105, 42}}, {"b", {112, 0, 300, 50}}}},
      {"stretch children held by max and min leave the rest to the others",
       R"(<Window size="300,40"><HorizontalLayout><Control name="a" maxwidth="50"/><Control name="b"/><Control name="c" minwidth="200"/></HorizontalLayout></Window>)",
       {{"a", {0, 0, 50, 40}}, {"b", {50, 0, 100, 40}}, {"c", {100, 0, 300, 40}}}},
      {"fixed sizes are clamped to min and max, in both directions",
       R"(<Window size="300,100"><VerticalLayout><Control name="a" height="80" maxheight="30" width="10" minwidth="40"/><Control name="b" height="5" minheight="15" maxwidth="60"/></VerticalLayout></Window>)",
       {{"a", {0, 0, 40, 30}}, {"b", {0, 30, 60, 45}}}},
      {"stretch shares are even, the last one takes the odd pixels",
       R"(<Window size="100,10"><HorizontalLayout><Control name="a"/><Control name="b"/><Control name="c"/></HorizontalLayout></Window>)",
       {{"a", {0, 0, 33, 10}}, {"b", {33, 0, 66, 10}}, {"c", {66, 0, 100, 10}}}},
      {"hidden children take no room",
       R"(<Window size="100,100"><VerticalLayout><Control name="a" height="30" visible="false"/><Control name="b" height="30"/></VerticalLayout></Window>)",
       {{"b", {0, 0, 100, 30}}}},
      {"float children sit at pos relative to the parent, inset and stacking ignored",
       R"(<Window size="200,200"><VerticalLayout inset="20,20,20,20"><Control name="s" height="50"/><Control name="f" float="true" pos="10,20,60,50"/></VerticalLayout></Window>)",
       {{"s", {20, 20, 180, 70}}, {"f", {10, 20, 60, 50}}}},
      {"a plain container gives each child its whole inner area",
       R"(<Window size="100,80"><Container inset="1,2,3,4"><Control name="a"/><Control name="b" width="10" height="10" padding="2,2,0,0"/></Container></Window>)",
       {{"a", {1, 2, 97, 76}}, {"b", {3, 4, 13, 14}}}},
      {"nested layouts",
       R"(<Window size="300,100"><VerticalLayout><HorizontalLayout height="40" childpadding="10"><Control name="l" width="100"/><Control name="r"/></HorizontalLayout><Control name="rest"/></VerticalLayout></Window>)",
       {{"l", {0, 0, 100, 40}}, {"r", {110, 0, 300, 40}}, {"rest", {0, 40, 300, 100}}}},
      {"a tab layout shows the selected page over the whole area",
       R"(<Window size="120,60"><TabLayout inset="5,5,5,5" selectedid="1"><Control name="p0"/><Control name="p1"/></TabLayout></Window>)",
       {{"p1", {5, 5, 115, 55}}}},
      {"overfull fixed children overflow instead of shrinking",
       R"(<Window size="100,50"><VerticalLayout><Control name="a" height="40"/><Control name="b" height="40"/><Control name="c"/></VerticalLayout></Window>)",
       {{"a", {0, 0, 100, 40}}, {"b", {0, 40, 100, 80}}, {"c", {0, 80, 100, 80}}}},
  };
  // Each case gets a fresh manager and builder. The empty issue list ensures every attribute in
  // the skin was accepted, so a misread attribute cannot pass unnoticed.
  for (const auto& c : cases) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    ASSERT_TRUE(pm.AttachDialog(builder.Create(c.skin, nullptr, &pm))) << c.title;
    EXPECT_TRUE(builder.GetIssues().empty()) << c.title;
    pm.UpdateLayout();
    // Only listed controls are checked, so the hidden a and the unselected tab page are not looked
    // at.
    for (const auto& e : c.expects) {
      CControlUI* control = pm.FindControl(e.name);
      ASSERT_TRUE(control) << c.title << ": " << e.name;
      EXPECT_EQ(Rect(control->GetPos()), Rect(e.rc)) << c.title << ": " << e.name;
    }
  }
}

// Changing a fixed height only marks the tree dirty; positions change at the next UpdateLayout.
// With a at 30, b sits at 30-40 and c at 40-100. Once b is hidden, c moves up to 30.
TEST(Layout, ChangesReachTheTreeBeforeTheNextPaint) {
  CPaintManagerUI pm;
  CDialogBuilder builder;
  pm.AttachDialog(builder.Create(
      R"(<Window size="100,100"><VerticalLayout><Control name="a" height="10"/><Control name="b" height="10"/><Control name="c"/></VerticalLayout></Window>)",
      nullptr, &pm));
  pm.UpdateLayout();
  pm.FindControl("a")->SetFixedHeight(30);
  EXPECT_TRUE(pm.IsUpdateNeeded());
  pm.UpdateLayout();
  EXPECT_EQ(Rect(pm.FindControl("b")->GetPos()), "0,30,100,40");
  EXPECT_EQ(Rect(pm.FindControl("c")->GetPos()), "0,40,100,100");
  pm.FindControl("b")->SetVisible(false);
  pm.UpdateLayout();
  EXPECT_EQ(Rect(pm.FindControl("c")->GetPos()), "0,30,100,100");
  // Removing a child lays the rest out again.
  auto* root = dynamic_cast<CContainerUI*>(pm.GetRoot());
  ASSERT_TRUE(root->Remove(pm.FindControl("a")));
  pm.UpdateLayout();
  EXPECT_EQ(Rect(pm.FindControl("c")->GetPos()), "0,0,100,100");
  EXPECT_EQ(pm.FindControl("a"), nullptr);
}

// Counts the paints of each row.
class RowUI : public CControlUI {
 public:
  // Every row is fixed at 30 pixels. It counts each DoPaint call in the caller's counter before
  // painting normally.
  explicit RowUI(int* paints) : paints_(paints) { SetFixedHeight(30); }
  void DoPaint(cairo_t* cr, const RECT& rcPaint) override {
    ++*paints_;
    CControlUI::DoPaint(cr, rcPaint);
  }

 private:
  int* paints_;
};

// There are 1000 rows of 30 pixels in a 200x300 manager with no window, so the content height is
// 30000 and the vertical range is 30000 - 300 = 29700.
class ScrollList : public ::testing::Test {
 protected:
  void SetUp() override {
    pm_.SetInitSize(SIZE{200, 300});
    auto list = std::make_unique<CVerticalLayoutUI>();
    // Only the vertical bar is enabled.
    list->EnableScrollBar(true, false);
    list_ = list.get();
    for (int i = 0; i < 1000; ++i) {
      RowUI* row = list_->AddNew<RowUI>(&paints_);
      row->SetName("row" + std::to_string(i));
      row->SetText("第 " + std::to_string(i) + " 课");
    }
    pm_.AttachDialog(std::move(list));
    pm_.UpdateLayout();
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 300);
    cr_ = cairo_create(surface_);
  }
  void TearDown() override {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  // Rows end where the vertical bar begins (when the controls library provides one).
  int RowRight() const {
    CControlUI* bar = list_->GetVerticalScrollBar();
    return bar && bar->IsVisible() ? bar->GetPos().left : 200;
  }
  // The cairo clip and the rectangle passed to Paint are the same area. save and restore keep
  // clips from piling up across calls. The return value is the number of rows painted.
  int Paint(RECT rc) {
    paints_ = 0;
    cairo_save(cr_);
    cairo_rectangle(cr_, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_clip(cr_);
    pm_.Paint(cr_, rc);
    cairo_restore(cr_);
    return paints_;
  }

  CPaintManagerUI pm_;
  CVerticalLayoutUI* list_ = nullptr;
  int paints_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// A full paint covers 300 / 30 = 10 rows. The area 65-95 touches row2 (60-90) and row3 (90-120).
// At offset 15015, row500 spans -15 to 15 and row510 spans 285 to 315, which makes 11 rows.
TEST_F(ScrollList, PaintsOnlyVisibleRowsInTheInvalidArea) {
  EXPECT_EQ(list_->GetScrollRange().cy, 1000 * 30 - 300);
  EXPECT_EQ(Paint(RECT{0, 0, 200, 300}), 10);
  EXPECT_EQ(Paint(RECT{0, 65, 200, 95}), 2);  // rows 2 and 3
  list_->SetScrollPos(SIZE{0, 15000});
  EXPECT_EQ(Rect(pm_.FindControl("row500")->GetPos()), "0,0," + std::to_string(RowRight()) + ",30");
  EXPECT_EQ(Paint(RECT{0, 0, 200, 300}), 10);
  list_->SetScrollPos(SIZE{0, 15015});  // half rows at both ends
  EXPECT_EQ(Paint(RECT{0, 0, 200, 300}), 11);
}

// The wheel sent to row0 reaches the list and scrolls one line. Two line-ups stop at 0 rather than
// going negative. EndDown jumps to 29700, which puts row999 at 270-300.
TEST_F(ScrollList, ScrollsByWheelAndClampsToTheRange) {
  TEventUI wheel;
  wheel.Type = UIEVENT_SCROLLWHEEL;
  wheel.wParam = SB_LINEDOWN;
  pm_.FindControl("row0")->DoEvent(wheel);  // rows pass the wheel to the list
  EXPECT_EQ(list_->GetScrollPos().cy, list_->GetScrollLineSize());
  wheel.wParam = SB_LINEUP;
  list_->DoEvent(wheel);
  list_->DoEvent(wheel);
  EXPECT_EQ(list_->GetScrollPos().cy, 0);
  list_->EndDown();
  EXPECT_EQ(list_->GetScrollPos().cy, 29700);
  EXPECT_EQ(Rect(pm_.FindControl("row999")->GetPos()), "0,270," + std::to_string(RowRight()) + ",300");
  list_->SetScrollPos(SIZE{0, 99999});
  EXPECT_EQ(list_->GetScrollPos().cy, 29700);
  // Shrinking the content pulls the position back inside the new range.
  for (int i = 0; i < 995; ++i) list_->RemoveAt(0);
  pm_.UpdateLayout();
  EXPECT_EQ(list_->GetScrollPos().cy, 0);
  EXPECT_EQ(Rect(pm_.FindControl("row995")->GetPos()), "0,0,200,30");  // no bar any more
  list_->EnsureVisible(pm_.FindControl("row999"));
  EXPECT_EQ(list_->GetScrollPos().cy, 0);  // all fits: nothing to scroll
}

// Stands for a control with a native child: it follows its rectangle through SetPos.
class NativeHostUI : public CControlUI {
 public:
  void SetPos(RECT rc, bool needInvalidate) override {
    CControlUI::SetPos(rc, needInvalidate);
    placedAt = rc;
  }
  RECT placedAt{};
};

// The box inserted at index 2 lands at 2 * 30 = 60, or 35 once scrolled by 25. When row0 grows to
// 50, the box starts at 50 + 30 = 80, minus the 25 of scroll gives 55, and its bottom is 55 + 40 =
// 95.
TEST_F(ScrollList, ControlsOverridingSetPosFollowScrollingAndMovingParents) {
  auto box = std::make_unique<CVerticalLayoutUI>();
  box->SetFixedHeight(40);
  NativeHostUI* host = box->AddNew<NativeHostUI>();
  list_->AddAt(std::move(box), 2);
  pm_.UpdateLayout();
  EXPECT_EQ(host->placedAt.top, 60);
  list_->SetScrollPos(SIZE{0, 25});
  EXPECT_EQ(host->placedAt.top, 35);
  // A row above grows: the box only moves, and the host follows.
  pm_.FindControl("row0")->SetFixedHeight(50);
  pm_.UpdateLayout();
  EXPECT_EQ(host->placedAt.top, 55);
  EXPECT_EQ(host->placedAt.bottom, 95);
}

// (10,45) falls in row1 (30-60). After scrolling by 3000, row100 sits at 0-30, so the same point
// hits row101. A row with the mouse disabled lets the hit fall to the list. x 500 lies outside the
// 200-wide manager.
TEST_F(ScrollList, HitTestingFollowsTheScrolledRows) {
  EXPECT_EQ(pm_.FindControl(POINT{10, 45}), pm_.FindControl("row1"));
  list_->SetScrollPos(SIZE{0, 30 * 100});
  EXPECT_EQ(pm_.FindControl(POINT{10, 45}), pm_.FindControl("row101"));
  pm_.FindControl("row101")->SetMouseEnabled(false);
  EXPECT_EQ(pm_.FindControl(POINT{10, 45}), list_);  // falls through to the list
  EXPECT_EQ(pm_.FindControl(POINT{500, 45}), nullptr);
}

// A row that counts its own layouts.
class CountingRowLayout : public CVerticalLayoutUI {
 public:
  // Counts each LayoutChildren call into the caller's counter.
  explicit CountingRowLayout(int* layouts) : layouts_(layouts) { SetFixedHeight(30); }

 protected:
  SIZE LayoutChildren(RECT rc) override {
    ++*layouts_;
    return CVerticalLayoutUI::LayoutChildren(rc);
  }

 private:
  int* layouts_;
};

// The first layout lays out each of the 1000 rows once. Growing row500 lays out only that row;
// row501 and its child just shift down by 30. A layout with nothing changed lays out no row.
TEST(Layout, OneRowChangingLaysOutOnlyThatRow) {
  CPaintManagerUI pm;
  pm.SetInitSize(SIZE{200, 300});
  auto list = std::make_unique<CVerticalLayoutUI>();
  auto* raw = list.get();
  int layouts = 0;
  std::vector<CountingRowLayout*> rows;
  for (int i = 0; i < 1000; ++i) {
    auto* row = raw->AddNew<CountingRowLayout>(&layouts);
    row->AddNew<CControlUI>()->SetText("row");
    rows.push_back(row);
  }
  pm.AttachDialog(std::move(list));
  pm.UpdateLayout();
  EXPECT_EQ(layouts, 1000);
  layouts = 0;
  rows[500]->SetFixedHeight(60);
  pm.UpdateLayout();
  EXPECT_EQ(layouts, 1);  // the rows below only moved
  EXPECT_EQ(rows[501]->GetPos().top, 501 * 30 + 30);
  EXPECT_EQ(rows[501]->GetItemAt(0)->GetPos().top, 501 * 30 + 30);
  layouts = 0;
  pm.UpdateLayout();
  EXPECT_EQ(layouts, 0);
}

// Five 50-pixel children in a 100-wide view give a range of 250 - 100 = 150. The wheel on a
// scrolls sideways by one line. EnsureVisible on e scrolls to the end, where e's right edge is 250
// - 150 = 100.
TEST(Layout, HorizontalScrolling) {
  CPaintManagerUI pm;
  CDialogBuilder builder;
  pm.AttachDialog(builder.Create(
      R"(<Window size="100,40"><HorizontalLayout hscrollbar="true"><Control name="a" width="50"/><Control width="50"/><Control width="50"/><Control width="50"/><Control name="e" width="50"/></HorizontalLayout></Window>)",
      nullptr, &pm));
  pm.UpdateLayout();
  auto* row = dynamic_cast<CContainerUI*>(pm.GetRoot());
  EXPECT_EQ(row->GetScrollRange().cx, 150);
  TEventUI wheel;
  wheel.Type = UIEVENT_SCROLLWHEEL;
  wheel.wParam = SB_LINEDOWN;
  pm.FindControl("a")->DoEvent(wheel);
  EXPECT_EQ(row->GetScrollPos().cx, row->GetScrollLineSize());
  row->EnsureVisible(pm.FindControl("e"));
  EXPECT_EQ(row->GetScrollPos().cx, 150);
  EXPECT_EQ(pm.FindControl("e")->GetPos().right, 100);
}

}  // namespace
}  // namespace dui
