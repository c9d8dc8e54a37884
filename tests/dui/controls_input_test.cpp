// Real pointer and key events (XTest) on the controls of a skin window, checked by the
// notifications the window receives and the controls' state afterwards.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>

#include "dui/check_box.h"
#include "dui/combo.h"
#include "dui/edit.h"
#include "dui/list.h"
#include "dui/option.h"
#include "dui/scroll_bar.h"
#include "dui/slider.h"
#include "dui/tree_view.h"
#include "gui_input.h"
#include "gui_window.h"
#include "win/window.h"

namespace {

using guitest::Click;
using guitest::SkinWindow;
using guitest::WaitFor;


// Controls sit in rows so tests can click them by name. btnOff is disabled, and optA/optB share
// group "tabs" with optA selected. edDigits takes at most four digits. Combo items are 28 high.
// The list's selected colour #FFFF854D is checked later in a screenshot.
constexpr const char* kSkin = R"(<Window size="420,390">
  <Font id="0" name="WenQuanYi Micro Hei" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF">
    <HorizontalLayout height="40">
      <Button name="btnGo" text="开始" width="80"/>
      <Button name="btnOff" text="停" width="80" enabled="false"/>
      <Option name="optA" group="tabs" text="A" width="60" selected="true"/>
      <Option name="optB" group="tabs" text="B" width="60"/>
      <CheckBox name="cbKeep" text="记住" width="80"/>
    </HorizontalLayout>
    <Combo name="cbAsk" height="28" width="160">
      <ListLabelElement text="每次询问" height="28"/>
      <ListLabelElement text="不再询问" height="28"/>
    </Combo>
    <HorizontalLayout height="34">
      <Edit name="edPlain" width="130" bkcolor="#FFF5F5F5"/>
      <Edit name="edDigits" width="100" numberonly="true" maxchar="4" bkcolor="#FFF5F5F5"/>
      <Edit name="edPass" width="100" password="true" bkcolor="#FFF5F5F5"/>
    </HorizontalLayout>
    <Slider name="slVolume" height="24" min="0" max="100" value="10"/>
    <List name="lst" height="120" vscrollbar="true" itemselectedbkcolor="#FFFF854D">
      <ListHeader height="24"><ListHeaderItem text="名称"/><ListHeaderItem text="大小" width="80"/></ListHeader>
    </List>
    <TreeView name="tree" height="110"/>
  </VerticalLayout>
</Window>)";

// Each test gets its own freshly opened skin window, so the notification counts start from zero.
class ControlsInput : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd_ = new SkinWindow(kSkin);
    ASSERT_TRUE(wnd_->Open(60, 60));
  }
  // Settle runs for 50 ms after the window is destroyed and before wnd_ is deleted.
  void TearDown() override {
    win::DestroyWindow(wnd_->GetHWND());
    guitest::Settle(std::chrono::milliseconds(50));
    delete wnd_;
  }
  // CenterOf yields screen coordinates for a named control. The 60 ms settle lets the click be
  // handled before the test's next step.
  void ClickOn(const std::string& name) {
    win::POINT p = wnd_->CenterOf(name);
    Click(p.x, p.y);
    guitest::Settle(std::chrono::milliseconds(60));
  }
  SkinWindow* wnd_ = nullptr;
};

// Count counts notifications by "type:name". The disabled button gets a click too, but must
// produce none.
TEST_F(ControlsInput, ButtonClicksOnlyWhenEnabled) {
  ClickOn("btnGo");
  ClickOn("btnOff");
  EXPECT_TRUE(WaitFor([&] { return wnd_->Count("click:btnGo") == 1; }));
  EXPECT_EQ(wnd_->Count("click:btnOff"), 0);
}

// Clicking optB selects it and clears optA. Only optB sends selectchanged, and a second click on
// it changes nothing.
TEST_F(ControlsInput, GroupedOptionsAreExclusiveAndOnlyTheNewOneNotifies) {
  auto* a = wnd_->As<dui::COptionUI>("optA");
  auto* b = wnd_->As<dui::COptionUI>("optB");
  ASSERT_TRUE(a && b);
  ClickOn("optB");
  ASSERT_TRUE(WaitFor([&] { return b->IsSelected(); }));
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(wnd_->Count("selectchanged:optB"), 1);
  EXPECT_EQ(wnd_->Count("selectchanged:optA"), 0);
  // A grouped option stays selected when clicked again.
  ClickOn("optB");
  guitest::Settle(std::chrono::milliseconds(80));
  EXPECT_TRUE(b->IsSelected());
  EXPECT_EQ(wnd_->Count("selectchanged:optB"), 1);
}

// Each click toggles the check box and sends its own selectchanged, so two clicks make two
// notifications.
TEST_F(ControlsInput, CheckBoxTogglesAndNotifiesEachChange) {
  auto* cb = wnd_->As<dui::CCheckBoxUI>("cbKeep");
  ASSERT_TRUE(cb);
  ClickOn("cbKeep");
  ASSERT_TRUE(WaitFor([&] { return cb->GetCheck(); }));
  ClickOn("cbKeep");
  ASSERT_TRUE(WaitFor([&] { return !cb->GetCheck(); }));
  EXPECT_EQ(wnd_->Count("selectchanged:cbKeep"), 2);
}

TEST_F(ControlsInput, EditTakesTypedTextAndReportsEachChange) {
  auto* ed = wnd_->As<dui::CEditUI>("edPlain");
  ASSERT_TRUE(ed);
  // Clicking an edit shows its native entry, and only then does it take typed keys.
  ClickOn("edPlain");
  ASSERT_TRUE(WaitFor([&] { return ed->IsNativeShown(); }));
  // The four characters a, b, space and 中 each send one textchanged, which gives the count of 4.
  guitest::TypeText("ab 中");
  ASSERT_TRUE(WaitFor([&] { return ed->GetText() == "ab 中"; })) << ed->GetText();
  EXPECT_EQ(wnd_->Count("textchanged:edPlain"), 4);
  guitest::PressKey("Return");
  EXPECT_TRUE(WaitFor([&] { return wnd_->Count("return:edPlain") == 1; }));
  // Tab moves on to the next field, which takes the keys.
  guitest::PressKey("Tab");
  auto* digits = wnd_->As<dui::CEditUI>("edDigits");
  ASSERT_TRUE(WaitFor([&] { return digits->IsNativeShown(); }));
  EXPECT_FALSE(ed->IsNativeShown());
  guitest::TypeText("7");
  EXPECT_TRUE(WaitFor([&] { return digits->GetText() == "7"; }));
  EXPECT_EQ(ed->GetText(), "ab 中");
  // Setting text from the program is silent.
  ed->SetText("x");
  guitest::Settle(std::chrono::milliseconds(50));
  EXPECT_EQ(wnd_->Count("textchanged:edPlain"), 4);
}

// With numberonly and maxchar 4, the letters in "1a2b345" are dropped and the fifth digit does not
// fit, leaving "1234".
TEST_F(ControlsInput, DigitsOnlyEditDropsOtherCharactersAndStopsAtMaxChar) {
  auto* ed = wnd_->As<dui::CEditUI>("edDigits");
  ASSERT_TRUE(ed);
  ClickOn("edDigits");
  ASSERT_TRUE(WaitFor([&] { return ed->IsNativeShown(); }));
  guitest::TypeText("1a2b345");
  guitest::Settle(std::chrono::milliseconds(100));
  EXPECT_EQ(ed->GetText(), "1234");
}

// GetText holds the real text, while the GTK entry has visibility off, so it draws masking
// characters.
TEST_F(ControlsInput, PasswordEditKeepsTheTextButShowsDots) {
  auto* ed = wnd_->As<dui::CEditUI>("edPass");
  ASSERT_TRUE(ed);
  ClickOn("edPass");
  ASSERT_TRUE(WaitFor([&] { return ed->IsNativeShown(); }));
  guitest::TypeText("s3cret");
  ASSERT_TRUE(WaitFor([&] { return ed->GetText() == "s3cret"; }));
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(ed->GetNativeEntry())));
  // Focus elsewhere: the native field goes away and the text stays.
  ClickOn("btnGo");
  ASSERT_TRUE(WaitFor([&] { return !ed->IsNativeShown(); }));
  EXPECT_EQ(ed->GetText(), "s3cret");
}

// Press on the thumb, then drag to three quarters of the width. The value follows the drag (above
// 60), but valuechanged comes only on release. It then carries the final value, about 75 on the
// 0..100 range, in wParam.
TEST_F(ControlsInput, SliderReportsTheValueOnReleaseOnly) {
  auto* sl = wnd_->As<dui::CSliderUI>("slVolume");
  ASSERT_TRUE(sl);
  // PointIn takes coordinates relative to the control, so the thumb's left edge is made relative
  // by subtracting the control's left. The 6 and 12 land inside the thumb and mid-height in the
  // 24-high slider.
  win::POINT start = wnd_->PointIn("slVolume", sl->GetThumbRect().left - sl->GetPos().left + 6, 12);
  guitest::MoveTo(start.x, start.y);
  guitest::PressButton(1);
  win::POINT end = wnd_->PointIn("slVolume", sl->GetWidth() * 3 / 4, 12);
  guitest::MoveTo(end.x, end.y);
  guitest::Settle(std::chrono::milliseconds(80));
  EXPECT_EQ(wnd_->Count("valuechanged:slVolume"), 0);
  EXPECT_GT(sl->GetValue(), 60);
  guitest::ReleaseButton(1);
  ASSERT_TRUE(WaitFor([&] { return wnd_->Count("valuechanged:slVolume") == 1; }));
  EXPECT_NEAR(sl->GetValue(), 75, 3);
  EXPECT_EQ(static_cast<int>(wnd_->raw.back().wParam), sl->GetValue());
}

// Twenty 24-high rows (480 px) overflow the 120-high list with its 24-high header, so the vertical
// bar appears for the scrolling checks at the end.
TEST_F(ControlsInput, ListRowsClickSelectActivateAndFollowKeys) {
  auto* list = wnd_->As<dui::CListUI>("lst");
  ASSERT_TRUE(list);
  for (int i = 0; i < 20; ++i) {
    auto row = std::make_unique<dui::CListLabelElementUI>();
    row->SetName("row" + std::to_string(i));
    row->SetText("第" + std::to_string(i) + "课");
    row->SetFixedHeight(24);
    list->Add(std::move(row));
  }
  guitest::Settle(std::chrono::milliseconds(100));
  // The row under the mouse is hot, and only that one.
  win::POINT over = wnd_->CenterOf("row1");
  guitest::MoveTo(over.x, over.y);
  auto* row1 = dynamic_cast<dui::IListItemUI*>(list->GetItemAt(1));
  ASSERT_TRUE(WaitFor([&] { return row1->IsHotRow(); }));
  ClickOn("row2");
  EXPECT_FALSE(row1->IsHotRow());
  ASSERT_TRUE(WaitFor([&] { return list->GetCurSel() == 2; }));
  EXPECT_EQ(wnd_->Count("itemclick:row2"), 1);
  EXPECT_EQ(wnd_->Count("itemselect:lst"), 1);
  // itemselect carries the new index in wParam and the previous selection in lParam. With nothing
  // selected before, that is -1.
  EXPECT_EQ(wnd_->raw.back().wParam, 2u);
  EXPECT_EQ(wnd_->raw.back().lParam, -1);

  guitest::PressKey("Down");
  ASSERT_TRUE(WaitFor([&] { return list->GetCurSel() == 3; }));
  GdkPixbuf* shot = guitest::Grab(wnd_->GetHWND());
  guitest::SavePng(shot, "list");
  ASSERT_NE(shot, nullptr);
  // The selected row in its selected colour.
  dui::RECT selected = list->GetItemAt(3)->GetPos();
  // The pixel 10 in from the right and 3 down lies inside row 3. It must equal the skin's
  // itemselectedbkcolor without its alpha byte.
  EXPECT_EQ(guitest::PixelAt(shot, selected.right - 10, selected.top + 3), 0xFF854Du);
  g_object_unref(shot);

  win::POINT p = wnd_->CenterOf("row3");
  // A double-click on a row sends itemactivate with the row as sender.
  guitest::DoubleClick(p.x, p.y);
  EXPECT_TRUE(WaitFor([&] { return wnd_->Count("itemactivate:row3") == 1; }));

  // The wheel over the rows scrolls the list body.
  guitest::Wheel(p.x, p.y, 3);
  EXPECT_TRUE(WaitFor([&] { return list->GetList()->GetScrollPos().cy > 0; }));

  // Dragging the bar's thumb scrolls the body; the wheel over the bar scrolls it too.
  auto* bar = dynamic_cast<dui::CScrollBarUI*>(list->GetList()->GetVerticalScrollBar());
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsVisible());
  int before = list->GetList()->GetScrollPos().cy;
  win::RECT thumb = bar->GetThumbRect();
  win::POINT grip{(thumb.left + thumb.right) / 2, thumb.top + 4};
  win::ClientToScreen(wnd_->GetHWND(), &grip);
  guitest::MoveTo(grip.x, grip.y);
  guitest::PressButton(1);
  guitest::MoveTo(grip.x, grip.y + 30);
  guitest::ReleaseButton(1);
  ASSERT_TRUE(WaitFor([&] { return list->GetList()->GetScrollPos().cy > before; }));
  // After the drag, the bar's position and the list body's position must agree.
  EXPECT_EQ(bar->GetScrollPos(), list->GetList()->GetScrollPos().cy);
  before = list->GetList()->GetScrollPos().cy;
  guitest::Wheel(grip.x, grip.y + 30, 1);
  EXPECT_TRUE(WaitFor([&] { return list->GetList()->GetScrollPos().cy > before; }));
}

// The root with two children forms three items in the tree's flat list, and item 1 is the first
// child.
TEST_F(ControlsInput, TreeFolderCollapsesChildrenAndDoubleClickNotifies) {
  auto* tree = wnd_->As<dui::CTreeViewUI>("tree");
  ASSERT_TRUE(tree);
  auto root = std::make_unique<dui::CTreeNodeUI>();
  root->SetName("exam");
  root->SetFixedHeight(26);
  dui::CTreeNodeUI* rawRoot = root.get();
  for (int i = 0; i < 2; ++i) {
    auto child = std::make_unique<dui::CTreeNodeUI>();
    child->SetName("class" + std::to_string(i));
    child->SetFixedHeight(26);
    root->Add(std::move(child));
  }
  tree->Add(std::move(root));
  guitest::Settle(std::chrono::milliseconds(100));
  ASSERT_EQ(tree->GetCount(), 3);
  ASSERT_TRUE(tree->GetItemAt(1)->IsVisible());

  // Clicking the second child selects flat index 2 and sends itemclick from the node and
  // itemselect from the tree.
  ClickOn("class1");
  ASSERT_TRUE(WaitFor([&] { return tree->GetCurSel() == 2; }));
  EXPECT_EQ(wnd_->Count("itemclick:class1"), 1);
  EXPECT_EQ(wnd_->Count("itemselect:tree"), 1);

  win::POINT folder = wnd_->CenterOf("exam");
  dui::CControlUI* btn = rawRoot->GetFolderButton();
  // The click lands 8 px into the folder button and at half the 26-px node height.
  folder = wnd_->PointIn("exam", btn->GetPos().left - rawRoot->GetPos().left + 8, 13);
  Click(folder.x, folder.y);
  // Folding the root hides both children, items 1 and 2.
  ASSERT_TRUE(WaitFor([&] { return !tree->GetItemAt(1)->IsVisible(); }));
  EXPECT_FALSE(rawRoot->IsExpanded());
  EXPECT_FALSE(tree->GetItemAt(2)->IsVisible());

  GdkPixbuf* shot = guitest::Grab(wnd_->GetHWND());
  guitest::SavePng(shot, "controls");
  if (shot) g_object_unref(shot);

  // The double-click goes 30 px from the right end of the node's title, clear of the folder
  // button, and sends treeitemdbclick.
  win::POINT title = wnd_->PointIn("exam", rawRoot->GetWidth() - 30, 13);
  guitest::DoubleClick(title.x, title.y);
  EXPECT_TRUE(WaitFor([&] { return wnd_->Count("treeitemdbclick:exam") == 1; }));
}

TEST_F(ControlsInput, ComboOpensAListAndSelectsTheClickedItem) {
  auto* combo = wnd_->As<dui::CComboUI>("cbAsk");
  ASSERT_TRUE(combo);
  // Item 0 is selected first without a notification, so the later itemselect reports 0 as the
  // previous selection in lParam.
  combo->SelectItem(0, false, false);
  ClickOn("cbAsk");
  ASSERT_TRUE(WaitFor([&] { return combo->IsDropDownOpen(); }));
  win::RECT drop{};
  ASSERT_TRUE(win::GetWindowRect(combo->GetDropDownWindow(), &drop));
  // The drop-down window must open directly below the combo with the same left edge.
  win::POINT below = wnd_->PointIn("cbAsk", 0, combo->GetHeight());
  EXPECT_EQ(drop.left, below.x);
  EXPECT_EQ(drop.top, below.y);
  // The second item sits 28 pixels down the list.
  Click(drop.left + 20, drop.top + 28 + 14);
  ASSERT_TRUE(WaitFor([&] { return combo->GetCurSel() == 1 && !combo->IsDropDownOpen(); }));
  EXPECT_EQ(wnd_->Count("itemselect:cbAsk"), 1);
  EXPECT_EQ(wnd_->raw.back().wParam, 1u);
  EXPECT_EQ(wnd_->raw.back().lParam, 0);
  EXPECT_EQ(combo->GetItemText(combo->GetCurSel()), "不再询问");
}

}  // namespace
