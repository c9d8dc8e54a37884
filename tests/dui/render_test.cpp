// Painting helpers on an image surface: text placement, ellipsis and wrapping, and
// pictures with source, dest and nine-patch corners.
#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dui/image_cache.h"
#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {
namespace {

// Owns a white ARGB32 image surface and its context, and destroys the context before the surface.
class Canvas {
 public:
  Canvas(int w, int h) : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr_(cairo_create(surface_)) {
    FillRect(cr_, RECT{0, 0, w, h}, 0xFFFFFFFF);
  }
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  cairo_t* cr() { return cr_; }
  // The flush makes cairo's pending drawing reach memory. The row is found through the stride, and
  // the alpha byte is masked off so that pixels compare as 0xRRGGBB.
  uint32_t At(int x, int y) {
    cairo_surface_flush(surface_);
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_) +
                                            y * cairo_image_surface_get_stride(surface_));
    return row[x] & 0xFFFFFF;
  }
  // Bounding box of the non-white pixels inside rc.
  RECT Ink(RECT rc) {
    RECT box{rc.right, rc.bottom, rc.left, rc.top};
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x)
        if (At(x, y) != 0xFFFFFF) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

const FontInfo kFont{"WenQuanYi Micro Hei", 16};

// The text box is 300x60 at (10,10), and each style gets a new canvas. Gaps are measured from the
// ink's bounding box, so the tolerances allow for glyph side bearings.
TEST(Render, TextAlignment) {
  const RECT rc{10, 10, 310, 70};
  struct Case {
    unsigned style;
    const char* where;
  } cases[] = {
      {DT_LEFT | DT_TOP | DT_SINGLELINE, "left top"},          {DT_CENTER | DT_VCENTER | DT_SINGLELINE, "centre"},
      {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, "right bottom"},  {DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_SINGLELINE, "centre ellipsis"},
  };
  for (const auto& c : cases) {
    Canvas canvas(320, 80);
    DrawText(canvas.cr(), rc, "岚禾网校", 0xFF000000, kFont, c.style);
    RECT ink = canvas.Ink(RECT{0, 0, 320, 80});
    ASSERT_LT(ink.left, ink.right) << c.where;
    int leftGap = ink.left - rc.left, rightGap = rc.right - ink.right;
    int topGap = ink.top - rc.top, bottomGap = rc.bottom - ink.bottom;
    if (c.style & DT_CENTER) {
      EXPECT_NEAR(leftGap, rightGap, 4) << c.where;
    } else if (c.style & DT_RIGHT) {
      EXPECT_LT(rightGap, 5) << c.where;
      EXPECT_GT(leftGap, 200) << c.where;
    } else {
      EXPECT_LT(leftGap, 5) << c.where;
    }
    if (c.style & DT_VCENTER) {
      EXPECT_NEAR(topGap, bottomGap, 6) << c.where;
    } else if (c.style & DT_BOTTOM) {
      EXPECT_LT(bottomGap, 8) << c.where;
    } else {
      EXPECT_LT(topGap, 8) << c.where;
    }
  }
}

TEST(Render, LongTextIsClippedEllipsizedOrWrapped) {
  const std::string text = "名师直播录播课程、讲义下载与题库练习，随时随地，学有所成。";
  Canvas canvas(400, 200);
  // Without ellipsis a long line is clipped to its box.
  DrawText(canvas.cr(), RECT{0, 0, 100, 30}, text, 0xFF000000, kFont, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  RECT ink = canvas.Ink(RECT{0, 0, 400, 30});
  EXPECT_LE(ink.right, 100);
  // The ink must reach past 90 pixels, showing that the line is cut at the box edge rather than
  // ended early.
  EXPECT_GT(ink.right, 90);

  // The returned PangoLayout belongs to the caller, hence the unref.
  PangoLayout* single = CreateTextLayout(canvas.cr(), kFont, text, 100, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_TRUE(pango_layout_is_ellipsized(single));
  EXPECT_EQ(pango_layout_get_line_count(single), 1);
  g_object_unref(single);

  // A width of 0 leaves the line unbounded. Wrapped at 120 pixels, the text must take at least
  // three lines.
  SIZE one = MeasureText(kFont, text, 0, DT_SINGLELINE);
  SIZE wrapped = MeasureText(kFont, text, 120, DT_WORDBREAK);
  EXPECT_LE(wrapped.cx, 120);
  EXPECT_GE(wrapped.cy, one.cy * 3);
  // Line breaks show as spaces on a single line, and break lines otherwise.
  EXPECT_EQ(MeasureText(kFont, "a\nb", 0, DT_SINGLELINE).cy, MeasureText(kFont, "a b", 0, DT_SINGLELINE).cy);
  EXPECT_GT(MeasureText(kFont, "a\nb", 0, DT_WORDBREAK).cy, one.cy);
}

class Pictures : public ::testing::Test {
 protected:
  // A 9×9 picture: red 3×3 corners, green edges, blue centre.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("dui_render_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 9, 9);
    cairo_t* cr = cairo_create(s);
    FillRect(cr, RECT{0, 0, 9, 9}, 0xFF00FF00);
    FillRect(cr, RECT{3, 3, 6, 6}, 0xFF0000FF);
    for (RECT corner : {RECT{0, 0, 3, 3}, RECT{6, 0, 9, 3}, RECT{0, 6, 3, 9}, RECT{6, 6, 9, 9}})
      FillRect(cr, corner, 0xFFFF0000);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, (dir_ / "nine.png").c_str());
    cairo_surface_destroy(s);
    CPaintManagerUI::SetResourcePath(dir_.string());
    ImageCache::Instance().Clear();
  }
  void TearDown() override {
    ImageCache::Instance().Clear();
    CPaintManagerUI::SetResourcePath("");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// With 3-pixel corners drawn at 30x30, the corners and the edge thickness stay 3 pixels. So (1,1)
// and (28,28) are red, (15,1) on the top edge is green, and (15,4) is already in the blue centre.
TEST_F(Pictures, NinePatchKeepsCornersAndStretchesTheRest) {
  Canvas canvas(60, 60);
  ImageSpec spec;
  std::string error;
  ASSERT_TRUE(ParsePicture("file='nine.png' corner='3,3,3,3'", spec, &error)) << error;
  ASSERT_TRUE(DrawImage(canvas.cr(), RECT{0, 0, 30, 30}, spec));
  EXPECT_EQ(canvas.At(1, 1), 0xFF0000u);
  EXPECT_EQ(canvas.At(28, 28), 0xFF0000u);
  EXPECT_EQ(canvas.At(15, 1), 0x00FF00u);   // top edge stretched, still 3 px high
  EXPECT_EQ(canvas.At(15, 4), 0x0000FFu);
  EXPECT_EQ(canvas.At(15, 15), 0x0000FFu);
  EXPECT_EQ(canvas.At(40, 40), 0xFFFFFFu);  // nothing outside the item

  // Without corners the whole picture stretches: the red corner grows to 10 px.
  ImageSpec plain;
  // Without corners, the whole 9-pixel picture scales by 30/9, so its red corner covers 0-10 and
  // (5,5) is red.
  ASSERT_TRUE(ParsePicture("nine.png", plain, &error));
  Canvas stretched(30, 30);
  DrawImage(stretched.cr(), RECT{0, 0, 30, 30}, plain);
  EXPECT_EQ(stretched.At(5, 5), 0xFF0000u);
  EXPECT_EQ(stretched.At(15, 15), 0x0000FFu);

  // source picks the centre, dest places it inside the item.
  ImageSpec part;
  // The source is the blue centre. dest is relative to the item at (5,5), so the picture lands at
  // 15-25 on the canvas. That makes (20,20) blue, while (14,14) and (26,26) fall just outside it.
  ASSERT_TRUE(ParsePicture("file='nine.png' source='3,3,6,6' dest='10,10,20,20'", part, &error));
  Canvas placed(40, 40);
  DrawImage(placed.cr(), RECT{5, 5, 40, 40}, part);
  EXPECT_EQ(placed.At(20, 20), 0x0000FFu);
  EXPECT_EQ(placed.At(14, 14), 0xFFFFFFu);
  EXPECT_EQ(placed.At(26, 26), 0xFFFFFFu);

  // A missing file fails to parse, and the error names the file.
  EXPECT_FALSE(ParsePicture("gone.png", part, &error));
  EXPECT_NE(error.find("gone.png"), std::string::npos);
}

}  // namespace
}  // namespace dui
