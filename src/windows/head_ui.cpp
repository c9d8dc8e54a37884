/*
 * Paints a round avatar button: the picture, loaded through ImageCache, is stretched into an
 * ellipse-shaped clip and then outlined by a ring stroke. Skin attributes reach the setters
 * through the derived attribute table, with "bkimage" resolved by SetHeadImage against the
 * toolkit's instance folder. Setting a path evicts that file from the cache, so the next paint
 * reads it again. With automatic pen colour, the ring takes the colour of the pixel already
 * painted under the control's corner, sampled before the picture is drawn.
 */
#include "windows/head_ui.h"

#include <cairo.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "dui/image_cache.h"
#include "dui/paint_manager.h"

namespace {

bool FileExists(const std::string& path) {
  struct stat st{};
  // An empty path is false without calling stat; directories and other non-regular files are false
  // too.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The colour of one pixel already painted on the target, at user point (x, y).
bool ReadTargetPixel(cairo_t* cr, double x, double y, dui::Color& out) {
  cairo_surface_t* target = cairo_get_target(cr);
  // Flushing makes pending drawing reach the surface memory before it is read.
  cairo_surface_flush(target);
  // User to device, plus the surface's device offset, gives pixel coordinates; floor keeps
  // negative values in the right pixel, so (10.5, 4) with no transform or offset reads pixel (10,
  // 4).
  cairo_user_to_device(cr, &x, &y);
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  const cairo_rectangle_int_t one{static_cast<int>(std::floor(x + ox)), static_cast<int>(std::floor(y + oy)), 1, 1};
  cairo_surface_t* image = cairo_surface_map_to_image(target, &one);
  bool ok = false;
  if (image && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_format(image) != CAIRO_FORMAT_INVALID && cairo_image_surface_get_data(image)) {
    // The first 32-bit word of the mapped 1×1 image is taken as the colour.
    const uint32_t argb = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image));
    out = argb;
    ok = true;
  }
  // Unmapping is needed whenever mapping returned an image, including the failure branch.
  if (image) cairo_surface_unmap_image(target, image);
  return ok;
}

}  // namespace

void* CHeadUI::GetInterface(std::string_view name) {
  // Answers its own interface name with itself; every other name goes to the button.
  if (name == kInterface) return this;
  return CButtonUI::GetInterface(name);
}

dui::Color ParsePenColorText(std::string_view text) {
  std::string s(text);
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '#') ++p;
  // strtoul in base 16 stops at the first non-hex character; "#E6E6E6" gives 0x00E6E6E6, whose
  // alpha byte is 0 when the ring is painted.
  return static_cast<dui::Color>(std::strtoul(p, nullptr, 16));
}

// atoi reads leading digits only: "3px" gives 3, "" gives 0.
int ParsePenWidthText(std::string_view text) { return std::atoi(std::string(text).c_str()); }

const dui::AttributeTable& CHeadUI::StaticAttributes() {
  using dui::CControlUI;
  // Built once and derived from the button table, so the button's other attributes keep working;
  // every handler here reports success.
  static const dui::AttributeTable table =
      dui::AttributeTable::Derive(dui::CButtonUI::StaticAttributes())
          .AddRaw("bkimage",
                  [](CControlUI& c, std::string_view v, std::string*) {
                    // "bkimage" goes through SetHeadImage's path resolution instead of the
                    // button's own background picture.
                    SetHeadImage(&static_cast<CHeadUI&>(c), std::string(v));
                    return true;
                  })
          .AddRaw("defaultbkimage",
                  [](CControlUI& c, std::string_view v, std::string*) {
                    static_cast<CHeadUI&>(c).SetDefaultBkImage(std::string(v));
                    return true;
                  })
          .AddRaw("pencolor",
                  [](CControlUI& c, std::string_view v, std::string*) {
                    static_cast<CHeadUI&>(c).SetPenColor(ParsePenColorText(v));
                    return true;
                  })
          .AddRaw("autopencolor",
                  [](CControlUI& c, std::string_view v, std::string*) {
                    // Only the exact text "true" turns it on; any other value turns it off.
                    static_cast<CHeadUI&>(c).SetAutoPenColor(v == "true");
                    return true;
                  })
          .AddRaw("penwidth", [](CControlUI& c, std::string_view v, std::string*) {
            static_cast<CHeadUI&>(c).SetPenWidth(ParsePenWidthText(v));
            return true;
          });
  return table;
}

const dui::AttributeTable& CHeadUI::GetAttributeTable() const { return StaticAttributes(); }

void CHeadUI::SetHeadImagePath(std::string path) {
  m_sHeadImage = std::move(path);
  // The same file name may hold a new picture (a replaced avatar): read it again.
  if (!m_sHeadImage.empty()) dui::ImageCache::Instance().Remove(m_sHeadImage);
  Invalidate();
}

void CHeadUI::SetPenColor(dui::Color color) {
  m_penColor = color;
  Invalidate();
}

void CHeadUI::SetAutoPenColor(bool on) {
  m_bAutoPenColor = on;
  Invalidate();
}

void CHeadUI::SetPenWidth(int width) {
  m_nPenWidth = width;
  Invalidate();
}

void CHeadUI::PaintBkImage(cairo_t* cr) {
  if (m_sHeadImage.empty()) return;
  std::string error;
  cairo_surface_t* picture = dui::ImageCache::Instance().Get(m_sHeadImage, &error);
  if (!picture) return;  // nothing at all, not even the ring
  const double x = m_rcItem.left, y = m_rcItem.top;
  const double w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  // A zero or negative size paints nothing, though the picture has already been loaded.
  if (w <= 0 || h <= 0) return;

  // The ring's automatic colour is what lies under the control's corner, read before
  // the picture covers anything.
  dui::Color ring = m_penColor;
  if (m_bAutoPenColor) {
    dui::Color under = 0;
    // The sample is one pixel inside the corner and forced opaque; if reading fails, the ring
    // keeps m_penColor.
    if (ReadTargetPixel(cr, x + 1, y + 1, under)) ring = under | 0xFF000000u;
  }

  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  cairo_new_path(cr);
  // The inner save and restore apply the scale only while the unit circle is built: the path keeps
  // its ellipse shape, while the clip and later drawing use the unscaled matrix.
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_clip(cr);
  const int pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
  if (pw > 0 && ph > 0) {
    cairo_translate(cr, x, y);
    // The picture fills the control without keeping its aspect ratio: 200×100 into 50×50 scales by
    // 0.25 and 0.5.
    cairo_scale(cr, w / pw, h / ph);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
  }
  // Restoring drops the clip and the picture transform before the ring is drawn.
  cairo_restore(cr);

  // The ring: no clip of the picture, the pen centred on the ellipse (x, y, w − 1, h).
  if (m_nPenWidth <= 0) return;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  cairo_new_path(cr);
  cairo_save(cr);
  // The ring's ellipse is one pixel narrower than the control, its centre shifted left by half a
  // pixel.
  cairo_translate(cr, x + (w - 1) / 2, y + h / 2);
  cairo_scale(cr, (w - 1) / 2, h / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  // The channels are taken from the ARGB bytes, with alpha in the top byte.
  cairo_set_source_rgba(cr, ((ring >> 16) & 0xFF) / 255.0, ((ring >> 8) & 0xFF) / 255.0, (ring & 0xFF) / 255.0,
                        ((ring >> 24) & 0xFF) / 255.0);
  // The width is in unscaled units because the scale was restored before the stroke.
  cairo_set_line_width(cr, m_nPenWidth);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void SetHeadImage(CHeadUI* control, const std::string& path) {
  if (!control) return;
  std::string use = path;
  // The instance folder is tried only when the path itself is not an existing file.
  if (!FileExists(path)) {
    const std::string inInstance = dui::CPaintManagerUI::GetInstancePath() + path;
    if (FileExists(inInstance)) use = inInstance;
  }
  control->SetHeadImagePath(use);
}
