// A list whose columns are wider than the list: with "hscrollbar" the rows and the
// header scroll sideways together; without it nothing scrolls.
#include <gtest/gtest.h>

#include <string>

#include "dui/dialog_builder.h"
#include "dui/list.h"
#include "dui/list_element.h"
#include "dui/list_header.h"
#include "dui/paint_manager.h"

namespace dui {
namespace {

std::string Skin(bool hscroll) {
  std::string rows;
  for (int i = 0; i < 30; ++i)
    rows += R"(<ListContainerElement height="40"><Label name="a)" + std::to_string(i) + R"("/><Label name="b)" +
            std::to_string(i) + R"("/><Label name="c)" + std::to_string(i) + R"("/></ListContainerElement>)";
  return std::string(R"(<Window size="300,200"><List name="list" vscrollbar="true" hscrollbar=")") +
         (hscroll ? "true" : "false") + R"("><ListHeader height="30">
      <ListHeaderItem text="名称" minwidth="120"/><ListHeaderItem text="时长" width="200"/>
      <ListHeaderItem text="播放" width="150"/></ListHeader>)" +
         rows + R"(<Label name="overlay" float="true" pos="7,0,0,0" width="100" height="30" text="视频名称"/>)" +
         "</List></Window>";
}

class ListScroll : public ::testing::Test {
 protected:
  void Open(bool hscroll) {
    CDialogBuilder builder;
    ASSERT_TRUE(pm_.AttachDialog(builder.Create(Skin(hscroll), nullptr, &pm_)));
    pm_.UpdateLayout();
    list_ = dynamic_cast<CListUI*>(pm_.FindControl("list"));
    ASSERT_TRUE(list_);
  }
  CControlUI* HeaderItem(int i) { return list_->GetHeader()->GetItemAt(i); }

  CPaintManagerUI pm_;
  CListUI* list_ = nullptr;
};

TEST_F(ListScroll, WideColumnsScrollWithTheirHeader) {
  Open(true);
  const int range = list_->GetList()->GetScrollRange().cx;
  EXPECT_EQ(range, 120 + 200 + 150 - list_->GetList()->GetViewRect().right + list_->GetList()->GetViewRect().left);
  CControlUI* play = HeaderItem(2);
  CControlUI* cell = pm_.FindControl("c0");
  const RECT before = play->GetPos();
  EXPECT_EQ(cell->GetPos().left, before.left);
  EXPECT_EQ(before.right - before.left, 150);

  list_->GetList()->SetScrollPos(SIZE{range, 0});
  pm_.UpdateLayout();
  EXPECT_EQ(play->GetPos().left, before.left - range);
  EXPECT_EQ(play->GetPos().right - play->GetPos().left, 150) << "columns keep their widths";
  EXPECT_EQ(cell->GetPos().left, play->GetPos().left);
  EXPECT_EQ(HeaderItem(0)->GetPos().right - HeaderItem(0)->GetPos().left, 120);

  // Selecting a row further down scrolls down only.
  ASSERT_TRUE(list_->SelectItem(20));
  pm_.UpdateLayout();
  EXPECT_EQ(list_->GetList()->GetScrollPos().cx, range);
  EXPECT_GT(list_->GetList()->GetScrollPos().cy, 0);
  EXPECT_EQ(pm_.FindControl("c20")->GetPos().left, play->GetPos().left);

  // Wide enough: no range, header back in place, cells under their titles.
  pm_.SetInitSize(SIZE{700, 200});
  pm_.UpdateLayout();
  EXPECT_EQ(list_->GetList()->GetScrollRange().cx, 0);
  EXPECT_EQ(list_->GetHeader()->GetScrollOffset(), 0);
  EXPECT_EQ(pm_.FindControl("c0")->GetPos().left, HeaderItem(2)->GetPos().left);
  EXPECT_EQ(HeaderItem(0)->GetPos().left, 0);
}

TEST_F(ListScroll, OverlaysOverTheHeaderScrollWithIt) {
  // A title laid over the first column goes with it, so it never lies over the
  // titles of the columns scrolled in (nor stays behind when the list is laid out again).
  Open(true);
  CControlUI* overlay = pm_.FindControl("overlay");
  ASSERT_TRUE(overlay);
  const RECT list = list_->GetPos();
  EXPECT_EQ(overlay->GetPos().left, list.left + 7);
  EXPECT_EQ(overlay->GetPos().left - HeaderItem(0)->GetPos().left, 7);
  const int range = list_->GetList()->GetScrollRange().cx;
  ASSERT_GT(range, 0);
  list_->GetList()->SetScrollPos(SIZE{range, 0});
  pm_.UpdateLayout();
  EXPECT_EQ(overlay->GetPos().left, list.left + 7 - range);
  EXPECT_EQ(overlay->GetPos().right - overlay->GetPos().left, 100);
  EXPECT_EQ(overlay->GetPos().left - HeaderItem(0)->GetPos().left, 7);
  pm_.SetInitSize(SIZE{320, 220});  // laid out again, still scrolled
  pm_.UpdateLayout();
  ASSERT_GT(list_->GetList()->GetScrollPos().cx, 0);
  EXPECT_EQ(overlay->GetPos().left - HeaderItem(0)->GetPos().left, 7);
  EXPECT_EQ(overlay->GetPos().top, list_->GetPos().top);
  list_->GetList()->SetScrollPos(SIZE{0, 0});
  pm_.UpdateLayout();
  EXPECT_EQ(overlay->GetPos().left, list_->GetPos().left + 7);
}

TEST_F(ListScroll, WithoutHScrollBarNothingScrollsSideways) {
  Open(false);
  EXPECT_EQ(list_->GetList()->GetScrollRange().cx, 0);
  list_->GetList()->SetScrollPos(SIZE{50, 0});
  pm_.UpdateLayout();
  EXPECT_EQ(list_->GetList()->GetScrollPos().cx, 0);
  EXPECT_EQ(list_->GetHeader()->GetScrollOffset(), 0);
}

}  // namespace
}  // namespace dui
