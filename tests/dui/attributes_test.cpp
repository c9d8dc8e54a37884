// Value parsers of the skin language and the per-class attribute tables.
#include "dui/attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dui/container.h"
#include "dui/control.h"
#include "win/diag.h"

namespace dui {
namespace {

// Each case checks the return value and also the output. A text that fails must leave the colour
// as it was. The table shows what is accepted: '#' followed by eight hex digits (alpha first), or
// by six, which come out opaque ("#FF854D" gives 0xFFFF854D). Lower-case digits and surrounding
// spaces are allowed. A missing '#', three digits, a non-hex digit, ten digits and empty text are
// all rejected.
TEST(ParseValue, Colors) {
  struct Case {
    const char* text;
    bool ok;
    Color value;
  } cases[] = {
      {"#FFFF854D", true, 0xFFFF854D}, {"#66ff854d", true, 0x66FF854D}, {"#FF854D", true, 0xFFFF854D},
      {" #00000000 ", true, 0},        {"FFFF854D", false, 0},          {"#FFF", false, 0},
      {"#GGFF854D", false, 0},         {"#FFFF854D00", false, 0},       {"", false, 0},
  };
  for (const auto& c : cases) {
    Color out = 0x12345678;
    EXPECT_EQ(ParseColor(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : 0x12345678u) << c.text;
  }
}

TEST(ParseValue, RectsSizesIntsBools) {
  RECT rc{};
  // Spaces around numbers and commas are skipped, and a minus sign gives a negative field.
  EXPECT_TRUE(ParseRect("1, 2,3 ,-4", rc));
  EXPECT_EQ(rc.left, 1);
  EXPECT_EQ(rc.top, 2);
  EXPECT_EQ(rc.right, 3);
  EXPECT_EQ(rc.bottom, -4);
  // Each bad text has too few or too many fields, an empty field, letters, nothing at all, or a
  // trailing suffix. keep starts as all 9s, so checking left proves that a failed parse writes
  // nothing.
  for (const char* bad : {"1,2,3", "1,2,3,4,5", "1,,3,4", "a,b,c,d", "", "1,2,3,4x"}) {
    RECT keep{9, 9, 9, 9};
    EXPECT_FALSE(ParseRect(bad, keep)) << bad;
    EXPECT_EQ(keep.left, 9) << bad;
  }
  SIZE sz{};
  EXPECT_TRUE(ParseSize("416,556", sz));
  EXPECT_EQ(sz.cx, 416);
  EXPECT_EQ(sz.cy, 556);
  EXPECT_FALSE(ParseSize("416", sz));
  int n = 0;
  // A leading plus is accepted. A unit suffix is rejected, and so is a value beyond the int range;
  // it is not wrapped.
  EXPECT_TRUE(ParseInt("+12", n));
  EXPECT_EQ(n, 12);
  EXPECT_FALSE(ParseInt("12px", n));
  EXPECT_FALSE(ParseInt("99999999999", n));
  bool b = false;
  // Upper-case "TRUE" matches, so word matching ignores case. Numeric "1" is not a boolean here.
  EXPECT_TRUE(ParseBool("TRUE", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(ParseBool("false", b));
  EXPECT_FALSE(b);
  EXPECT_FALSE(ParseBool("1", b));
  unsigned align = 0;
  // Vertical alignment accepts both "center" and "vcenter" for DT_VCENTER. Horizontal alignment
  // rejects "middle".
  EXPECT_TRUE(ParseVertAlign("center", align));
  EXPECT_EQ(align, DT_VCENTER);
  EXPECT_TRUE(ParseVertAlign("vcenter", align));
  EXPECT_FALSE(ParseHorzAlign("middle", align));
}

TEST(ParseValue, ImageStrings) {
  ImageSpec spec;
  // A plain file name is a complete spec: it sets only the file and leaves hasDest false.
  ASSERT_TRUE(ParseImage("about_banner.png", spec));
  EXPECT_EQ(spec.file, "about_banner.png");
  EXPECT_FALSE(spec.hasDest);

  // In the keyed form each value is single-quoted and pairs are separated by spaces. dest and
  // source also set their has-flags; corner and fade are stored as given.
  ASSERT_TRUE(ParseImage("file='btn.png' dest='1,2,31,32' source='0,0,30,30' corner='8,8,8,8' fade='128'", spec));
  EXPECT_EQ(spec.file, "btn.png");
  EXPECT_TRUE(spec.hasDest);
  EXPECT_EQ(spec.dest.right, 31);
  EXPECT_TRUE(spec.hasSource);
  EXPECT_EQ(spec.source.bottom, 30);
  EXPECT_EQ(spec.corner.left, 8);
  EXPECT_EQ(spec.fade, 128);

  struct Bad {
    const char* text;
    const char* reason;
  } bad[] = {
      {"file='a.png' mask='#FF00FF'", "unknown key 'mask'"},
      {"file='a.png' dest='1,2'", "bad dest"},
      {"file='a.png", "unterminated"},
      {"dest='1,2,3,4'", "no file"},
      {"file=a.png", "quoted"},
      {"file='a.png' fade='300'", "bad fade"},
  };
  // Each bad spec must fail and write a message containing its reason into error. keep.file must
  // stay "kept", so the spec is written only after the whole text has parsed.
  for (const auto& c : bad) {
    std::string error;
    ImageSpec keep;
    keep.file = "kept";
    EXPECT_FALSE(ParseImage(c.text, keep, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(keep.file, "kept");
  }
}

TEST(ParseValue, AttributeLists) {
  AttributeList pairs;
  // Values may be in double or single quotes, and runs of spaces between pairs are skipped. A
  // quote of the other kind inside a value stays literal, as in "a 'b' c".
  ASSERT_TRUE(ParseAttributeList(R"(textcolor="#FFFF854D" bkcolor='#66FF854D'  text="a 'b' c")", pairs));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"textcolor", "#FFFF854D"}));
  EXPECT_EQ(pairs[1].second, "#66FF854D");
  EXPECT_EQ(pairs[2].second, "a 'b' c");

  pairs.clear();
  std::string error;
  // The unquoted value of b stops the parse with a "quoted" message. Only the a pair is left in
  // pairs.
  EXPECT_FALSE(ParseAttributeList(R"(a="1" b=2)", pairs, &error));
  EXPECT_EQ(pairs.size(), 1u);  // what came before the fault is kept
  EXPECT_NE(error.find("quoted"), std::string::npos);
  pairs.clear();
  // An unterminated quote fails. A list of only spaces is valid.
  EXPECT_FALSE(ParseAttributeList(R"(a="1)", pairs, &error));
  EXPECT_TRUE(ParseAttributeList("   ", pairs));
}

// A derived class adds and overrides entries; lookups walk to the base.
class CTaggedUI : public CControlUI {
 public:
  // The table is built once, on first use, and derived from the base table, so names it lacks are
  // looked up in CControlUI's. Its "text" entry shadows the base one.
  static const AttributeTable& StaticAttributes() {
    static const AttributeTable table = AttributeTable::Derive(CControlUI::StaticAttributes())
                                            .Add("group", &CTaggedUI::SetGroup)
                                            .Add("text", &CTaggedUI::SetShouted);
    return table;
  }
  // Without this override, SetAttribute on a CTaggedUI would consult only the base table and never
  // reach SetGroup or SetShouted.
  const AttributeTable& GetAttributeTable() const override { return StaticAttributes(); }
  void SetGroup(std::string g) { group = std::move(g); }
  // The appended "!" shows which of the two "text" handlers ran.
  void SetShouted(std::string t) { SetText(t + "!"); }
  std::string group;
};

TEST(AttributeTable, DerivedTablesExtendAndOverride) {
  CTaggedUI c;
  EXPECT_EQ(c.SetAttribute("group", "g1"), AttrStatus::Ok);
  EXPECT_EQ(c.group, "g1");
  EXPECT_EQ(c.SetAttribute("text", "hi"), AttrStatus::Ok);
  EXPECT_EQ(c.GetText(), "hi!");
  // "width" is not in the derived table, so it comes from the base table.
  EXPECT_EQ(c.SetAttribute("width", "40"), AttrStatus::Ok);  // from the base table
  EXPECT_EQ(c.GetFixedWidth(), 40);
  EXPECT_EQ(c.SetAttribute("nosuch", "1"), AttrStatus::Unknown);
  std::string error;
  // A negative width is BadValue, and the earlier width of 40 stays in place.
  EXPECT_EQ(c.SetAttribute("width", "-3", &error), AttrStatus::BadValue);
  EXPECT_EQ(c.GetFixedWidth(), 40);

  CControlUI plain;
  // A plain CControlUI uses only the base table, which has no "group".
  EXPECT_EQ(plain.SetAttribute("group", "g"), AttrStatus::Unknown);
  // Names returns both the derived entries and the inherited ones.
  auto names = CTaggedUI::StaticAttributes().Names();
  EXPECT_NE(std::find(names.begin(), names.end(), "group"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "bkcolor"), names.end());
}

TEST(AttributeTable, BaseAttributesReachTheirProperties) {
  CControlUI c;
  // One list exercises the base attributes. pos "10,20,110,50" with float gives fixed X/Y 10,20,
  // width 110-10=100 and height 50-20=30.
  ASSERT_TRUE(c.ApplyAttributeList(
      R"(name="lbTip" pos="10,20,110,50" float="true" minwidth="5" maxwidth="500" minheight="6" maxheight="600" )"
      R"(padding="1,2,3,4" bkcolor="#66FF854D" bordercolor="#FF000000" bordersize="2" borderround="4,6" )"
      R"(visible="false" enabled="false" mouse="false" menu="true" tooltip="关闭" userdata="42" text="岚禾" )"
      R"(textcolor="#FFFFFFFF" disabledtextcolor="#FF999999" font="2" align="right" valign="bottom" )"
      R"(endellipsis="true" textpadding="8,0,8,0" multiline="true")"));
  EXPECT_EQ(c.GetName(), "lbTip");
  EXPECT_TRUE(c.IsFloat());
  EXPECT_EQ(c.GetFixedXY().cx, 10);
  EXPECT_EQ(c.GetFixedXY().cy, 20);
  EXPECT_EQ(c.GetFixedWidth(), 100);
  EXPECT_EQ(c.GetFixedHeight(), 30);
  EXPECT_EQ(c.GetMinWidth(), 5);
  EXPECT_EQ(c.GetMaxHeight(), 600);
  EXPECT_EQ(c.GetPadding().bottom, 4);
  EXPECT_EQ(c.GetBkColor(), 0x66FF854Du);
  EXPECT_EQ(c.GetBorderSize(), 2);
  EXPECT_EQ(c.GetBorderRound().cy, 6);
  EXPECT_FALSE(c.IsVisible());
  EXPECT_FALSE(c.IsEnabled());
  EXPECT_FALSE(c.IsMouseEnabled());
  EXPECT_TRUE(c.IsContextMenuUsed());
  EXPECT_EQ(c.GetToolTip(), "关闭");
  EXPECT_EQ(c.GetUserData(), "42");
  EXPECT_EQ(c.GetText(), "岚禾");
  EXPECT_EQ(c.GetTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(c.GetDisabledTextColor(), 0xFF999999u);
  EXPECT_EQ(c.GetFont(), 2);
  // The alignment words become DT_ flags in the text style. The two masks split out the horizontal
  // and vertical parts.
  EXPECT_EQ(c.GetTextStyle() & kHorzAlignMask, unsigned(DT_RIGHT));
  EXPECT_EQ(c.GetTextStyle() & kVertAlignMask, unsigned(DT_BOTTOM));
  EXPECT_TRUE(c.GetTextStyle() & DT_END_ELLIPSIS);
  EXPECT_TRUE(c.IsMultiLine());
  EXPECT_EQ(c.GetTextPadding().left, 8);

  CContainerUI box;
  // A container takes its own attributes in addition to the control ones.
  ASSERT_TRUE(box.ApplyAttributeList(R"(inset="1,2,3,4" childpadding="5" vscrollbar="true" mousechild="false")"));
  EXPECT_EQ(box.GetInset().top, 2);
  EXPECT_EQ(box.GetChildPadding(), 5);
  EXPECT_TRUE(box.IsVScrollEnabled());
  EXPECT_FALSE(box.IsMouseChildEnabled());
}

TEST(AttributeTable, ApplyAttributeListReportsEveryFault) {
  std::vector<std::string> lines;
  win::SetDiagnosticSink([&](win::DiagLevel, std::string_view text) { lines.emplace_back(text); });
  CControlUI c;
  c.SetName("btnPlay");
  // The list has a bad value for textcolor and an unknown name, colour. Apply returns false but
  // goes on, so bkcolor is still set. Each fault gives one line, in list order, naming the
  // control.
  EXPECT_FALSE(c.ApplyAttributeList(R"(textcolor="red" colour="#FF000000" bkcolor="#FF00FF00")"));
  win::SetDiagnosticSink(nullptr);
  EXPECT_EQ(c.GetBkColor(), 0xFF00FF00u);  // good attributes still apply
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("bad value 'red' for attribute 'textcolor'"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("btnPlay"), std::string::npos);
  EXPECT_NE(lines[1].find("unknown attribute 'colour'"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace dui
