// The round avatar on a real X server: the picture clipped to the ellipse, the ring in
// the pen colour or in the colour under the corner, nothing at all for a picture that
// does not load, and the path rule of SetHeadImage.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "dui/paint_manager.h"
#include "gui_input.h"
#include "gui_window.h"
#include "win/window.h"
#include "windows/head_ui.h"

namespace {

using guitest::Settle;
using namespace std::chrono_literals;

// The directory is made once, on the first call, through a function-local static. mkdtemp fills in
// the XXXXXX part. The trailing "/" lets callers append file names directly.
std::string TempDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/qalm-head-test-XXXXXX";
    return std::string(mkdtemp(tmpl)) + "/";
  }();
  return dir;
}

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int argc = 1;
    static char name[] = "head_ui_test";
    static char* args[] = {name, nullptr};
    char** argv = args;
    ASSERT_TRUE(win::InitGui(&argc, &argv)) << "no X display";
    dui::CPaintManagerUI::SetResourcePath(QALM_BINARY_DIR "/src/skin");
    // The instance path is the temporary folder, so SetHeadImage can resolve a bare file name
    // there.
    dui::CPaintManagerUI::SetInstancePath(TempDir());
  }
  void TearDown() override {
    const std::string cmd = "rm -rf '" + TempDir() + "'";
    // The directory is removed with rm -rf; the command's exit code is ignored.
    [[maybe_unused]] int rc = std::system(cmd.c_str());
  }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// A plain red picture.
std::string RedPicture(const std::string& name) {
  // Makes a 40×40 picture with alpha. gdk_pixbuf_fill takes RGBA, so 0xFF0000FF is opaque red. A
  // failed save fails the calling test but still returns the path.
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 40, 40);
  gdk_pixbuf_fill(pb, 0xFF0000FF);
  const std::string path = TempDir() + name;
  EXPECT_TRUE(gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(pb);
  return path;
}

// Maps the skin tag HeadIcon, in any letter case, to CHeadUI. Every other class name goes to the
// base window.
class HeadWindow : public guitest::SkinWindow {
 public:
  using SkinWindow::SkinWindow;
  std::unique_ptr<dui::CControlUI> CreateControl(const std::string& className) override {
    if (strcasecmp(className.c_str(), "HeadIcon") == 0) return std::make_unique<CHeadUI>();
    return SkinWindow::CreateControl(className);
  }
};

// Compares each 8-bit channel separately. For example, 0xF0E000 against 0xFFEE10 differs by 15, 14
// and 16, all within the default 40.
bool Near(unsigned rgb, unsigned want, int tolerance = 40) {
  for (int shift : {16, 8, 0}) {
    int a = (rgb >> shift) & 0xFF, b = (want >> shift) & 0xFF;
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

// These are the skin's colours without their alpha byte: kBlue is the layout background, kGreen
// the pen, and kYellow the small control.
constexpr unsigned kBlue = 0x2040A0, kRed = 0xFF0000, kGreen = 0x00C000, kYellow = 0xF0E000;

TEST(HeadUI, ClipsThePictureToTheEllipseAndDrawsTheRing) {
  const std::string picture = RedPicture("red.png");
  // The 6×6 yellow control sits on the top-left corner of "auto", so that corner pixel is yellow.
  // The pen colour of "ring" has a leading space, which ParsePenColorText accepts.
  const std::string skin = R"(<Window size="300,100"><HorizontalLayout bkcolor="#FF2040A0">
      <HeadIcon name="ring" float="true" pos="20,20,80,80" pencolor=" #FF00C000" penwidth="3" />
      <Control float="true" pos="120,20,126,26" bkcolor="#FFF0E000" />
      <HeadIcon name="auto" float="true" pos="120,20,180,80" pencolor="#FF00C000" autopencolor="true" penwidth="3" />
      <HeadIcon name="missing" float="true" pos="220,20,280,80" pencolor="#FF00C000" penwidth="3" />
    </HorizontalLayout></Window>)";
  HeadWindow w(skin);
  ASSERT_TRUE(w.Open(100, 100));
  auto* ring = w.As<CHeadUI>("ring");
  auto* autoRing = w.As<CHeadUI>("auto");
  auto* missing = w.As<CHeadUI>("missing");
  ASSERT_TRUE(ring && autoRing && missing);
  EXPECT_EQ(ring->GetPenColor(), 0xFF00C000u);
  EXPECT_EQ(ring->GetPenWidth(), 3);
  EXPECT_TRUE(autoRing->IsAutoPenColor());
  EXPECT_EQ(ring->GetDefaultBkImage(), "Head\\100_1.png");
  SetHeadImage(ring, picture);
  SetHeadImage(autoRing, picture);
  SetHeadImage(missing, TempDir() + "no-such-picture.png");
  Settle(300ms);

  GdkPixbuf* pb = guitest::Grab(w.GetHWND());
  ASSERT_NE(pb, nullptr);
  guitest::SavePng(pb, "head_ui");
  // Inside the ellipse the picture, in the corners the background, on top the ring.
  EXPECT_TRUE(Near(guitest::PixelAt(pb, 50, 50), kRed));
  EXPECT_TRUE(Near(guitest::PixelAt(pb, 23, 23), kBlue)) << std::hex << guitest::PixelAt(pb, 23, 23);
  EXPECT_TRUE(Near(guitest::PixelAt(pb, 77, 77), kBlue));
  EXPECT_TRUE(Near(guitest::PixelAt(pb, 49, 20), kGreen)) << std::hex << guitest::PixelAt(pb, 49, 20);
  EXPECT_TRUE(Near(guitest::PixelAt(pb, 20, 50), kGreen)) << std::hex << guitest::PixelAt(pb, 20, 50);
  // The automatic ring takes the colour one pixel inside the corner: yellow here.
  EXPECT_TRUE(Near(guitest::PixelAt(pb, 150, 50), kRed));
  // The top edge of "auto" shows the yellow it took from the corner, not its green pen colour.
  EXPECT_TRUE(Near(guitest::PixelAt(pb, 149, 20), kYellow)) << std::hex << guitest::PixelAt(pb, 149, 20);
  // A picture that does not load: no picture and no ring.
  EXPECT_TRUE(Near(guitest::PixelAt(pb, 250, 50), kBlue));
  EXPECT_TRUE(Near(guitest::PixelAt(pb, 249, 20), kBlue));
  g_object_unref(pb);
  w.Close();
  Settle(100ms);
}

TEST(HeadUI, SetHeadImageTriesThePathThenTheInstanceFolder) {
  const std::string inInstance = RedPicture("avatar.png");
  // SetHeadImage keeps an existing full path as given. A bare name found in the instance folder
  // gets the folder prefixed. A name found nowhere is stored unchanged.
  CHeadUI head;
  SetHeadImage(&head, inInstance);
  EXPECT_EQ(head.GetHeadImage(), inInstance);
  SetHeadImage(&head, "avatar.png");
  EXPECT_EQ(head.GetHeadImage(), TempDir() + "avatar.png");
  SetHeadImage(&head, "nowhere.png");
  EXPECT_EQ(head.GetHeadImage(), "nowhere.png");
}

TEST(HeadUI, AttributeTexts) {
  // Leading spaces and a '#' are skipped and eight hex digits are read as ARGB; unparsable text
  // gives 0. The width parse reads the leading digits of "4px".
  EXPECT_EQ(ParsePenColorText("  #FF112233"), 0xFF112233u);
  EXPECT_EQ(ParsePenColorText("80ABCDEF"), 0x80ABCDEFu);
  EXPECT_EQ(ParsePenColorText("zz"), 0u);
  EXPECT_EQ(ParsePenWidthText("4px"), 4);
  CHeadUI head;
  // The value is compared case-sensitively, so "True" leaves the flag off.
  head.SetAttribute("autopencolor", "True");
  EXPECT_FALSE(head.IsAutoPenColor());
  head.SetAttribute("autopencolor", "true");
  EXPECT_TRUE(head.IsAutoPenColor());
}

}  // namespace
