// The controls' rules without a display: option groups, edit input filtering, list and
// tree structure and selection, row cells under header columns, the attribute texts
// the windows apply at run time, and the skin checker.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dui/combo.h"
#include "dui/dialog_builder.h"
#include "dui/edit.h"
#include "dui/list.h"
#include "dui/option.h"
#include "dui/paint_manager.h"
#include "dui/slider.h"
#include "dui/tree_view.h"
#include "skin_checker.h"
#include "win/diag.h"

namespace dui {
namespace {

// Each notification is logged as "type:sender name", with "-" when there is no sender. The last
// one is kept whole for wParam/lParam checks.
class Recorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    seen.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : std::string("-")));
    last = msg;
  }
  std::vector<std::string> seen;
  TNotifyUI last;
};

class Model : public ::testing::Test {
 protected:
  // Build parses the skin, attaches the root, hooks up the recorder and lays out. It then clears
  // seen so notifications from construction don't count.
  void Build(const char* skin) {
    CDialogBuilder builder;
    pm_.AttachDialog(builder.Create(skin, nullptr, &pm_));
    pm_.AddNotifier(&rec_);
    pm_.UpdateLayout();
    rec_.seen.clear();
  }
  template <class T>
  T* Find(const char* name) {
    // Null when no control has the name or it is not a T.
    return dynamic_cast<T*>(pm_.FindControl(name));
  }
  CPaintManagerUI pm_;
  Recorder rec_;
};

TEST_F(Model, SelectingAGroupedOptionDeselectsItsPeersSilently) {
  Build(R"(<Window size="300,100"><HorizontalLayout>
      <Option name="a" group="g" selected="true"/><Option name="b" group="g"/><Option name="c" group="other" selected="true"/>
      <Option name="free"/></HorizontalLayout></Window>)");
  auto *a = Find<COptionUI>("a"), *b = Find<COptionUI>("b"), *c = Find<COptionUI>("c"), *free = Find<COptionUI>("free");
  // Selecting b clears a without a notification for a. c is in another group and keeps its
  // selection.
  b->Selected(true);
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(c->IsSelected());  // another group
  EXPECT_EQ(rec_.seen, (std::vector<std::string>{"selectchanged:b"}));
  // Deselecting a grouped option silently is allowed (windows do it "without notification").
  b->Selected(false, false);
  EXPECT_FALSE(b->IsSelected());
  free->Selected(true);
  free->Selected(false);
  EXPECT_EQ(rec_.seen.size(), 3u);
}

// FilterInsert returns the part of incoming that may be inserted, given the current text, the
// digits-only flag and the limit. A limit of 0 means no limit.
TEST(EditFilter, DigitsAndCharacterLimits) {
  struct Case {
    const char* current;
    const char* incoming;
    bool digits;
    int max;
    const char* want;
  } cases[] = {
      {"", "a1b2", true, 0, "12"},
      {"138", "0013800", true, 11, "0013800"},
      {"1380013800", "12", true, 11, "1"},   // the 11th digit fits, the 12th not
      {"岚禾", "网校课程", false, 4, "网校"},  // characters, not bytes
      {"", "abc", false, 0, "abc"},
      {"abc", "", true, 3, ""},
  };
  // The second case: "138" plus seven digits makes 10, within 11, so it is kept whole. The fourth:
  // 2 existing characters leave room for 2 of the 4 incoming.
  for (const auto& c : cases)
    EXPECT_EQ(CEditUI::FilterInsert(c.current, c.incoming, c.digits, c.max), c.want) << c.current << "+" << c.incoming;
}

// The header has a hidden first column 27 wide, a name column without a width, and a size column
// 100 wide.
constexpr const char* kListSkin = R"(<Window size="600,300"><List name="lst" vscrollbar="true">
  <ListHeader height="30"><ListHeaderItem name="hSel" width="27" visible="false"/><ListHeaderItem name="hName"/>
    <ListHeaderItem name="hSize" width="100"/></ListHeader></List></Window>)";

// Builds a 40-high row with one label per header column, named "<row>.<cell>" for lookup.
std::unique_ptr<CListContainerElementUI> Row(const std::string& name) {
  auto row = std::make_unique<CListContainerElementUI>();
  row->SetName(name);
  row->SetFixedHeight(40);
  for (const char* cell : {"sel", "name", "size"}) {
    auto label = std::make_unique<CLabelUI>();
    label->SetName(name + "." + cell);
    row->Add(std::move(label));
  }
  return row;
}

TEST_F(Model, ListSelectionFollowsInsertsAndRemovesAndRefusesHiddenRows) {
  Build(kListSkin);
  auto* list = Find<CListUI>("lst");
  for (int i = 0; i < 4; ++i) list->Add(Row("r" + std::to_string(i)));
  EXPECT_TRUE(list->SelectItem(2));
  EXPECT_EQ(rec_.last.sType, "itemselect");
  EXPECT_EQ(rec_.last.wParam, 2u);
  EXPECT_EQ(rec_.last.lParam, -1);
  rec_.seen.clear();
  // Selecting the current row again returns true and sends no notification.
  EXPECT_TRUE(list->SelectItem(2));  // again: nothing
  EXPECT_TRUE(rec_.seen.empty());

  // Inserting at the front shifts the selection from 2 to 3, so it stays on row r2.
  list->AddAt(Row("front"), 0);
  EXPECT_EQ(list->GetCurSel(), 3);
  EXPECT_EQ(list->GetItemAt(3)->GetName(), "r2");
  // Removing the front row brings the selection back to 2. Removing the selected row clears it to
  // -1, and the remaining rows are renumbered.
  list->Remove(list->GetItemAt(0));
  EXPECT_EQ(list->GetCurSel(), 2);
  list->Remove(list->GetItemAt(2));
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(dynamic_cast<IListItemUI*>(list->GetItemAt(2))->GetIndex(), 2);

  // A hidden row cannot be selected, and the selection is unchanged.
  list->GetItemAt(1)->SetVisible(false);
  EXPECT_FALSE(list->SelectItem(1));
  EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(Model, RowCellsTakeTheHeaderColumnsAndAHiddenColumnIsEmpty) {
  Build(kListSkin);
  auto* list = Find<CListUI>("lst");
  list->Add(Row("r"));
  pm_.UpdateLayout();
  auto* hName = pm_.FindControl("hName");
  auto* hSize = pm_.FindControl("hSize");
  auto* name = pm_.FindControl("r.name");
  auto* size = pm_.FindControl("r.size");
  auto* sel = pm_.FindControl("r.sel");
  EXPECT_EQ(name->GetPos().left, hName->GetPos().left);
  EXPECT_EQ(name->GetPos().right, hName->GetPos().right);
  EXPECT_EQ(size->GetPos().left, hSize->GetPos().left);
  // A cell under a hidden header column gets zero width.
  EXPECT_EQ(sel->GetWidth(), 0);

  // Showing the selection column moves the cells at once.
  pm_.FindControl("hSel")->SetVisible(true);
  sel->SetVisible(true);
  pm_.UpdateLayout();
  EXPECT_EQ(sel->GetWidth(), 27);
  EXPECT_EQ(name->GetPos().left, hName->GetPos().left);
  EXPECT_EQ(name->GetPos().left, sel->GetPos().right);
}

// The tree keeps all nodes in one flat list in depth-first order, whatever order they were added
// in.
TEST_F(Model, TreeChildrenFollowTheirParentsSubtreeAndFoldWithIt) {
  Build(R"(<Window size="300,400"><TreeView name="tv"/></Window>)");
  auto* tree = Find<CTreeViewUI>("tv");
  auto node = [](const std::string& name) {
    auto n = std::make_unique<CTreeNodeUI>();
    n->SetName(name);
    return n;
  };
  auto exam = node("exam");
  auto pack = node("pack");
  CTreeNodeUI* packRaw = pack.get();
  pack->Add(node("class1"));  // before the package joins a tree
  exam->Add(std::move(pack));
  CTreeNodeUI* examRaw = exam.get();
  tree->Add(std::move(exam));
  tree->Add(node("loose"));
  examRaw->Add(node("pack2"));  // after: goes after exam's whole subtree
  packRaw->Add(node("class2"));

  std::vector<std::string> order;
  for (int i = 0; i < tree->GetCount(); ++i) order.push_back(tree->GetItemAt(i)->GetName());
  // class2 was added to pack after pack2 was added to exam, yet it sits right after class1, inside
  // pack's subtree.
  EXPECT_EQ(order, (std::vector<std::string>{"exam", "pack", "class1", "class2", "pack2", "loose"}));
  // Nodes one level under a top-level node have level 1, and classes have level 2.
  EXPECT_EQ(packRaw->GetTreeLevel(), 1);
  EXPECT_EQ(dynamic_cast<CTreeNodeUI*>(tree->GetItemAt(3))->GetTreeLevel(), 2);
  EXPECT_TRUE(examRaw->IsHasChild());

  // Unchecking exam's folder button hides all four of its descendants (items 1..4). loose, outside
  // its subtree, stays visible.
  examRaw->GetFolderButton()->SetCheck(false);  // fold
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(tree->GetItemAt(i)->IsVisible()) << i;
  EXPECT_TRUE(tree->GetItemAt(5)->IsVisible());
  packRaw->SetExpand(false);
  examRaw->SetExpand(true);  // the folded package keeps its classes hidden
  EXPECT_TRUE(tree->GetItemAt(1)->IsVisible());
  EXPECT_FALSE(tree->GetItemAt(2)->IsVisible());
  EXPECT_TRUE(tree->GetItemAt(4)->IsVisible());

  // Selecting loose at 5 and then removing pack takes out pack, class1 and class2. loose moves to
  // index 2 and the selection follows it.
  EXPECT_TRUE(tree->SelectItem(5));
  tree->Remove(packRaw);
  order.clear();
  for (int i = 0; i < tree->GetCount(); ++i) order.push_back(tree->GetItemAt(i)->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"exam", "pack2", "loose"}));
  EXPECT_EQ(tree->GetCurSel(), 2);
  EXPECT_EQ(examRaw->GetCountChild(), 1);
}

TEST_F(Model, TreeNodesTakeNamedCheckBoxStylesAndInnerStyles) {
  // The Default element registers tick_style as a named attribute list. Its quotes are written as
  // &quot; inside the value.
  Build(R"(<Window size="300,400">
      <Default name="tick_style" value="width=&quot;14&quot; tooltip=&quot;tick&quot;"/>
      <TreeView name="tv"/></Window>)");
  auto* tree = Find<CTreeViewUI>("tv");
  // Set before the node knows its window: the style applies when it joins.
  auto early = std::make_unique<CTreeNodeUI>();
  // innerstyle names tick_style through checkboxattr. It is accepted before the node is in a tree,
  // and the style's tooltip and width 14 show on its check box after Add.
  EXPECT_EQ(early->SetAttribute("innerstyle", "checkboxattr=&quot;tick_style&quot;"), AttrStatus::Ok);
  CTreeNodeUI* earlyRaw = early.get();
  tree->Add(std::move(early));
  EXPECT_EQ(earlyRaw->GetCheckBox()->GetToolTip(), "tick");
  EXPECT_EQ(earlyRaw->GetCheckBox()->GetFixedWidth(), 14);
  // Set on a node in the window: at once. An attribute list still works as before.
  EXPECT_EQ(earlyRaw->SetAttribute("checkboxattr", "tooltip=\"other\""), AttrStatus::Ok);
  EXPECT_EQ(earlyRaw->GetCheckBox()->GetToolTip(), "other");
  EXPECT_EQ(earlyRaw->SetAttribute("checkboxattr", "tick_style"), AttrStatus::Ok);
  EXPECT_EQ(earlyRaw->GetCheckBox()->GetToolTip(), "tick");
  EXPECT_NE(earlyRaw->SetAttribute("checkboxattr", "no_such_style"), AttrStatus::Ok);
}

TEST_F(Model, ComboSelectionChangesItsTextAndSkipsDisabledItems) {
  Build(R"(<Window size="300,100"><Combo name="cb"><ListLabelElement text="每次询问"/>
      <ListLabelElement text="不再询问"/><ListLabelElement text="停用" enabled="false"/></Combo></Window>)");
  auto* combo = Find<CComboUI>("cb");
  EXPECT_EQ(combo->GetCount(), 3);
  // A change of selection sends one itemselect from the combo.
  EXPECT_TRUE(combo->SelectItem(1, false));
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetItemText(1), "不再询问");
  EXPECT_EQ(rec_.seen, (std::vector<std::string>{"itemselect:cb"}));
  // The third item is disabled, so selecting it fails and item 1 stays selected.
  EXPECT_FALSE(combo->SelectItem(2));
  EXPECT_EQ(combo->GetCurSel(), 1);
}

TEST_F(Model, SliderValuesStayInRangeAndTheThumbTravelsInsideTheControl) {
  Build(R"(<Window size="220,40"><Slider name="sl" min="10" max="20" value="99" thumbsize="10,10"/></Window>)");
  auto* sl = Find<CSliderUI>("sl");
  EXPECT_EQ(sl->GetValue(), 20);
  EXPECT_EQ(sl->GetThumbRect().right, sl->GetPos().right);
  sl->SetValue(-5);
  EXPECT_EQ(sl->GetValue(), 10);
  EXPECT_EQ(sl->GetThumbRect().left, sl->GetPos().left);
}

// The attribute texts the windows apply to lists and buttons at run time must all be known.
TEST_F(Model, RunTimeAttributeTextsOfTheWindowsApply) {
  Build(R"(<Window size="600,300"><VerticalLayout><List name="lst"/><Button name="btn"/></VerticalLayout></Window>)");
  // style="list_style" in the list below refers to this entry, so it is registered before the list
  // is applied.
  pm_.AddDefaultAttributeList("list_style", R"(itemfont="0")");
  auto* list = Find<CListUI>("lst");
  EXPECT_TRUE(list->ApplyAttributeList(
      R"(vscrollbar="true" itemselectedbkcolor="#FFFFFCFA" itemhotbkcolor="#FFFFFCFA" itemshowrowline="true" )"
      R"(itemlinecolor="#FFEBEBEB" hscrollbar="true" style="list_style" itemvalign="vcenter" scrollstepsize="4")"));
  EXPECT_TRUE(list->GetHeader()->ApplyAttributeList(R"(height="48" inset="7,0,0,0")"));
  auto* btn = Find<CButtonUI>("btn");
  // An empty image value clears the image rather than failing.
  EXPECT_TRUE(btn->ApplyAttributeList(R"(textpadding="0,0,0,0" normalimage="" hotimage="")"));
  EXPECT_TRUE(btn->GetNormalImage().IsEmpty());
  EXPECT_TRUE(btn->ApplyAttributeList(R"(textcolor="#FFFF854D" disabledtextcolor="#FFB3B3B3" font="7" align="center")"));
  // A misspelt attribute name makes the whole apply return false.
  EXPECT_FALSE(btn->ApplyAttributeList(R"(textcolour="#FFFF854D")"));
  // A line colour without an alpha byte (an RGB value) paints opaque.
  EXPECT_EQ(ListLineColor(16382457), 0xFFF9F9F9u);
}

// Diagnostics are silenced, and each process gets its own temporary directory. dot.png is written
// there so image references in the skins can resolve.
class SkinCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetDiagnosticSink([](win::DiagLevel, std::string_view) {});
    dir_ = std::filesystem::temp_directory_path() / ("skin_check_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // A 1x1 PNG.
    static const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                                        0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06,
                                        0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44,
                                        0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00,
                                        0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
                                        0x44, 0xAE, 0x42, 0x60, 0x82};
    std::ofstream(dir_ / "dot.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    win::SetDiagnosticSink(nullptr);
  }
  // The skin is written next to dot.png. HeadIcon is registered as a custom class based on Button,
  // with the extra attributes pencolor and defaultbkimage.
  std::vector<skincheck::Problem> Check(const std::string& xml) {
    auto file = dir_ / "skin.xml";
    std::ofstream(file) << xml;
    skincheck::SkinChecker checker;
    skincheck::CustomClass head;
    skincheck::ParseCustomClass("HeadIcon=Button+pencolor,defaultbkimage", head);
    checker.AddCustomClass(head);
    std::vector<skincheck::Problem> problems;
    checker.CheckFile(file.string(), problems);
    return problems;
  }
  std::filesystem::path dir_;
};

TEST_F(SkinCheck, AGoodSkinPassesAndEachFaultIsReportedOnItsLine) {
  // "headicon" matches the custom class in lower case. Its own pencolor and Button's bkimage are
  // both accepted.
  EXPECT_TRUE(Check(R"(<Window size="10,10"><VerticalLayout>
      <Button normalimage="file='dot.png' corner='1,1,1,1'"/><headicon pencolor="#FFE6E6E6" bkimage="dot.png"/>
      <List><ListHeader><ListHeaderItem text="a"/></ListHeader></List></VerticalLayout></Window>)")
                  .empty());

  // Four faults, each on its own line: an unknown element, an unknown attribute, a missing image,
  // and an unknown attribute of the custom class. Each is reported with its line number and the
  // offending name.
  auto problems = Check("<Window size=\"10,10\">\n<VerticalLayout>\n<Buton/>\n<Label textcolr=\"#FF000000\"/>\n"
                        "<Button normalimage=\"missing.png\"/>\n<HeadIcon penwidht=\"1\"/>\n</VerticalLayout></Window>");
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].line, 3);
  EXPECT_NE(problems[0].text.find("Buton"), std::string::npos);
  EXPECT_EQ(problems[1].line, 4);
  EXPECT_NE(problems[1].text.find("textcolr"), std::string::npos);
  EXPECT_EQ(problems[2].line, 5);
  EXPECT_NE(problems[2].text.find("missing.png"), std::string::npos);
  EXPECT_EQ(problems[3].line, 6);
  EXPECT_NE(problems[3].text.find("penwidht"), std::string::npos);
}

}  // namespace
}  // namespace dui
