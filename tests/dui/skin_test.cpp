// Reading skins: every element kind, and faults reported with file, line and attribute
// while the rest of the window is still built.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dui/container.h"
#include "dui/dialog_builder.h"
#include "dui/image_cache.h"
#include "dui/paint_manager.h"
#include "dui/tab_layout.h"
#include "dui/vertical_layout.h"
#include "win/diag.h"

namespace dui {
namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own resource folder holding a small PNG, an empty image cache
// and a diagnostic sink whose lines collect in diag_.
class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps two test processes running at once from sharing skin
    // files; TearDown removes the whole folder.
    dir_ = fs::temp_directory_path() / ("dui_skin_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // A 4x4 ARGB surface written out gives the bkimage attributes a real picture file to load; its
    // pixels are never examined.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_surface_write_to_png(s, (dir_ / "pic.png").c_str());
    cairo_surface_destroy(s);
    // The tests write skins into dir_ and pass bare file names to Create, so they rely on the
    // builder resolving names against this folder.
    CPaintManagerUI::SetResourcePath(dir_.string());
    // Each test starts with no cached pictures, so every picture load and load failure comes from
    // this test's own files.
    ImageCache::Instance().Clear();
    // emplace_back builds an owned std::string from the view, so each entry stays valid after the
    // sink call returns.
    win::SetDiagnosticSink([this](win::DiagLevel, std::string_view text) { diag_.emplace_back(text); });
  }
  void TearDown() override {
    // The sink is cleared before the fixture is destroyed, so no later diagnostic can reach a
    // lambda whose captured this is gone.
    win::SetDiagnosticSink(nullptr);
    ImageCache::Instance().Clear();
    CPaintManagerUI::SetResourcePath("");
    fs::remove_all(dir_);
  }
  // The temporary stream replaces any earlier file of that name and is flushed and closed at the
  // end of the statement, so the file is complete before the builder opens it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  fs::path dir_;
  std::vector<std::string> diag_;
};

TEST_F(SkinTest, ReadsWindowFontsDefaultsIncludesAndControls) {
  Write("row.xml", R"(<HorizontalLayout height="30"><Label name="lbTitle" text="第一课"/></HorizontalLayout>)");
  Write("main.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="416,556" caption="0,0,0,200" roundcorner="4,4" mininfo="300,200" maxinfo="800,600" sizebox="4,4,4,4">
  <Font id="0" name="WenQuanYi Micro Hei" size="12" default="true" />
  <Font id="1" name="WenQuanYi Micro Hei" size="24" bold="true" italic="true" underline="true" />
  <Default name="Control" value="bkcolor=&quot;#FF112233&quot; height=&quot;7&quot;" />
  <VerticalLayout name="vlRoot" bkimage="file='pic.png' corner='1,1,1,1'">
    <Control name="plain" />
    <Control name="own" height="9" />
    <TabLayout name="tabs" selectedid="1">
      <Container name="page0" />
      <Container name="page1" />
    </TabLayout>
    <VerticalLayout name="vlRows" vscrollbar="true">
      <Include source="row.xml" count="2" />
    </VerticalLayout>
    <Text text="a&#10;b" multiline="true" />
  </VerticalLayout>
</Window>)");
  CPaintManagerUI pm;
  CDialogBuilder builder;
  // With a paint manager given, the Window, Font and Default elements configure pm, while the
  // control tree is handed back to the caller.
  auto root = builder.Create("main.xml", nullptr, &pm);
  ASSERT_TRUE(root);
  // gtest evaluates the streamed message only when the expectation fails, so front() is read only
  // when at least one issue exists.
  EXPECT_TRUE(builder.GetIssues().empty()) << builder.GetIssues().front().text;
  EXPECT_TRUE(diag_.empty());

  EXPECT_EQ(pm.GetInitSize().cx, 416);
  EXPECT_EQ(pm.GetCaptionRect().bottom, 200);
  EXPECT_EQ(pm.GetRoundCorner().cx, 4);
  EXPECT_EQ(pm.GetMinInfo().cy, 200);
  EXPECT_EQ(pm.GetMaxInfo().cx, 800);
  EXPECT_EQ(pm.GetSizeBox().left, 4);
  EXPECT_EQ(pm.GetDefaultFont().size, 12);
  EXPECT_TRUE(pm.GetFont(1).bold && pm.GetFont(1).italic && pm.GetFont(1).underline);
  EXPECT_EQ(pm.GetFont(1).size, 24);
  // main.xml never declares font id 7, so the size 12 here must come from font 0, the one marked
  // default="true".
  EXPECT_EQ(pm.GetFont(7).size, 12);  // unknown ids fall back to the default font

  // The tree moves into the manager; the FindControl lookups below search the attached root.
  ASSERT_TRUE(pm.AttachDialog(std::move(root)));
  EXPECT_EQ(pm.GetRoot()->GetName(), "vlRoot");
  EXPECT_EQ(pm.GetRoot()->GetBkImage().corner.left, 1);
  // <Default> applies first; the element's own attributes win.
  EXPECT_EQ(pm.FindControl("plain")->GetBkColor(), 0xFF112233u);
  // The only source of height 7 is the Default value string, whose &quot; entities the XML parser
  // turns back into quotes before the string is read as attributes.
  EXPECT_EQ(pm.FindControl("plain")->GetFixedHeight(), 7);
  EXPECT_EQ(pm.FindControl("own")->GetFixedHeight(), 9);
  auto* tabs = dynamic_cast<CTabLayoutUI*>(pm.FindControl("tabs"));
  ASSERT_TRUE(tabs);
  // selectedid="1" picks page1; the two IsVisible checks below show that page0, which is not
  // selected, is hidden.
  EXPECT_EQ(tabs->GetCurSel(), 1);
  // GetInterface answers for the class's own name and for each base, returning the pointer
  // converted to that base, but gives null for a sibling layout class.
  EXPECT_EQ(tabs->GetInterface("TabLayout"), tabs);
  EXPECT_EQ(tabs->GetInterface("Container"), static_cast<CContainerUI*>(tabs));
  EXPECT_EQ(tabs->GetInterface("Control"), static_cast<CControlUI*>(tabs));
  EXPECT_EQ(tabs->GetInterface("VerticalLayout"), nullptr);
  EXPECT_FALSE(pm.FindControl("page0")->IsVisible());
  EXPECT_TRUE(pm.FindControl("page1")->IsVisible());
  auto* rows = dynamic_cast<CContainerUI*>(pm.FindControl("vlRows"));
  ASSERT_TRUE(rows);
  // Include with count="2" adds two copies of the row.xml fragment, so vlRows gets exactly two
  // children.
  EXPECT_EQ(rows->GetCount(), 2);
  // Rows from one fragment share names: FindSubControl searches inside one row.
  auto* second = dynamic_cast<CContainerUI*>(rows->GetItemAt(1));
  ASSERT_TRUE(second);
  // Both rows hold a Label named lbTitle, so the lookup must stay inside the second row to get a
  // definite answer.
  EXPECT_EQ(second->FindSubControl("lbTitle")->GetText(), "第一课");
  EXPECT_EQ(pm.FindSubControlByName(second, "lbTitle"), second->GetItemAt(0));
  // Item 4 of the root is the Text element; the &#10; entity in its attribute must arrive as a
  // real newline.
  EXPECT_EQ(dynamic_cast<CContainerUI*>(pm.GetRoot())->GetItemAt(4)->GetText(), "a\nb");
}

// One broken skin, the 1-based line its first issue must report, a substring of that issue's text,
// and the name of a control built despite the fault.
struct FaultCase {
  const char* skin;
  int line;
  const char* issue;
  const char* survivor;  // a control that must still be built
};

TEST_F(SkinTest, FaultsAreReportedWithFileLineAndAttributeAndTheRestIsBuilt) {
  const FaultCase cases[] = {
      {"<Window>\n<VerticalLayout>\n<Control name=\"ok\"/>\n<Control name=\"cut\"\n", 4, "broken XML", "ok"},
      {"<VerticalLayout>\n<Control name=\"ok\"/>\n<Slidr name=\"x\"><Control/></Slidr>\n</VerticalLayout>", 3,
       "unknown control <Slidr>", "ok"},
      {"<VerticalLayout>\n\n<Control name=\"ok\" colour=\"#FF000000\"/>\n</VerticalLayout>", 3,
       "unknown attribute 'colour' of <Control>", "ok"},
      {"<VerticalLayout>\n<Control name=\"ok\" width=\"wide\"/>\n</VerticalLayout>", 2,
       "bad value 'wide' for attribute 'width' of <Control>", "ok"},
      {"<VerticalLayout>\n<Control name=\"ok\" bkimage=\"nothere.png\"/>\n</VerticalLayout>", 2,
       "attribute 'bkimage' of <Control>: cannot load picture", "ok"},
      {"<VerticalLayout>\n<Control name=\"ok\" bkimage=\"file='pic.png' mask='#FFFF00FF'\"/>\n</VerticalLayout>", 2,
       "unknown key 'mask'", "ok"},
      {"<VerticalLayout name=\"ok\">\n<Include source=\"missing.xml\"/>\n</VerticalLayout>", 2,
       "cannot open included skin file", "ok"},
      {"<VerticalLayout name=\"ok\">\n<Control>\n<Control/>\n</Control>\n</VerticalLayout>", 3,
       "<Control> cannot hold child <Control>", "ok"},
      {"<Window size=\"big\" shadow=\"true\">\n<Control name=\"ok\"/>\n</Window>", 1,
       "bad value 'big' for attribute 'size' of <Window>", "ok"},
      {"<Window>\n<Font id=\"0\" size=\"huge\"/>\n<Control name=\"ok\"/>\n</Window>", 2,
       "bad value 'huge' for attribute 'size' of <Font>", "ok"},
  };
  for (const auto& c : cases) {
    // Each case starts with an empty diag_ and a fresh manager and builder, so nothing from an
    // earlier case can satisfy its checks.
    diag_.clear();
    Write("fault.xml", c.skin);
    CPaintManagerUI pm;
    CDialogBuilder builder;
    auto root = builder.Create("fault.xml", nullptr, &pm);
    // Only the first issue is checked; a case may produce more than one.
    ASSERT_FALSE(builder.GetIssues().empty()) << c.skin;
    const SkinIssue& issue = builder.GetIssues().front();
    EXPECT_EQ(issue.file, "fault.xml");
    EXPECT_EQ(issue.line, c.line) << c.skin << " -> " << issue.text;
    EXPECT_NE(issue.text.find(c.issue), std::string::npos) << issue.text;
    ASSERT_FALSE(diag_.empty());
    // The diagnostic text must carry the same file:line pair as the issue, for example
    // "fault.xml:3" for the unknown attribute case.
    EXPECT_NE(diag_.front().find("fault.xml:" + std::to_string(c.line)), std::string::npos) << diag_.front();
    // A root must come back in every case, the fault notwithstanding.
    ASSERT_TRUE(root) << c.skin;
    EXPECT_TRUE(root->FindControlByName(c.survivor)) << c.skin;
  }
}

TEST_F(SkinTest, SelfIncludeStopsAndMissingFileGivesNothing) {
  // loop.xml includes itself, so only a nesting limit can end the recursion; the outer layout must
  // still be returned.
  Write("loop.xml", R"(<VerticalLayout name="loop"><Include source="loop.xml"/></VerticalLayout>)");
  CDialogBuilder builder;
  auto root = builder.Create("loop.xml");
  ASSERT_TRUE(root);
  bool reported = false;
  // Other issues may be listed too, so any one mentioning the nesting limit is enough.
  for (const auto& issue : builder.GetIssues())
    reported |= issue.text.find("nested too deeply") != std::string::npos;
  EXPECT_TRUE(reported);

  EXPECT_FALSE(builder.Create("absent.xml"));
  // Exactly one issue after the second Create shows the issues from loop.xml were dropped when
  // this call began.
  ASSERT_EQ(builder.GetIssues().size(), 1u);
  EXPECT_NE(builder.GetIssues()[0].text.find("cannot open skin file"), std::string::npos);
}

// The program's own element names come from the window's CreateControl.
class WebHostUI : public CContainerUI {
 public:
  // The class name differs in letter case from the name Callback compares against, which it
  // matches without regard to case.
  std::string_view GetClass() const override { return "CefControl"; }
};

class Callback : public IDialogBuilderCallback {
 public:
  // Every element name the builder asks about is recorded; returning null leaves the element to
  // the builder, which reports Player as unknown.
  std::unique_ptr<CControlUI> CreateControl(const std::string& className) override {
    asked.push_back(className);
    if (EqualsNoCase(className, "cefcontrol")) return std::make_unique<WebHostUI>();
    return nullptr;
  }
  std::vector<std::string> asked;
};

TEST_F(SkinTest, CustomControlsComeFromTheCallback) {
  Callback callback;
  CDialogBuilder builder;
  // Here the first argument is skin text, not a file name; its issues are filed under "<string>".
  auto root = builder.Create(R"(<HorizontalLayout><CefControl name="browser" bkcolor="#FF000000"><Control name="inner"/></CefControl><Player/></HorizontalLayout>)",
                             &callback);
  ASSERT_TRUE(root);
  auto* web = dynamic_cast<WebHostUI*>(root->FindControlByName("browser"));
  ASSERT_TRUE(web);
  // Attributes such as bkcolor are applied to a control made by the callback just as to a built-in
  // one.
  EXPECT_EQ(web->GetBkColor(), 0xFF000000u);
  EXPECT_TRUE(web->FindSubControl("inner"));
  // The built-in HorizontalLayout and Control never reach the callback; only the two unknown names
  // do, in document order.
  EXPECT_EQ(callback.asked, (std::vector<std::string>{"CefControl", "Player"}));
  ASSERT_EQ(builder.GetIssues().size(), 1u);
  EXPECT_NE(builder.GetIssues()[0].text.find("unknown control <Player>"), std::string::npos);
  EXPECT_EQ(builder.GetIssues()[0].file, "<string>");
}

}  // namespace
}  // namespace dui
