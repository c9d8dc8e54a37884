// Cairo and Pango painting helpers.
#include "dui/render.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dui/image_cache.h"

namespace dui {

// Works on half-open rectangles: rectangles that only touch share no pixels, return false and
// leave out as an all-zero rectangle.
bool IntersectRect(RECT& out, const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    out = RECT{};
    return false;
  }
  out = r;
  return true;
}

bool PtInRect(const RECT& rc, POINT pt) {
  // Right and bottom edges are outside, matching IntersectRect and IsRectEmpty.
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

bool IsRectEmpty(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

void SetSourceColor(cairo_t* cr, Color c) {
  // Colours are ARGB with alpha in the top byte; for example 0x80FF0000 paints red at about half
  // opacity.
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0);
}

void FillRect(cairo_t* cr, const RECT& rc, Color argb) {
  // A fully transparent colour draws nothing, so a zero colour attribute means none.
  if ((argb >> 24) == 0 || IsRectEmpty(rc)) return;
  SetSourceColor(cr, argb);
  cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  cairo_fill(cr);
}

void DrawRect(cairo_t* cr, const RECT& rc, int size, Color argb) {
  if ((argb >> 24) == 0 || size <= 0 || IsRectEmpty(rc)) return;
  SetSourceColor(cr, argb);
  // Outer rectangle minus inner rectangle, filled with the even-odd rule: crisp pixels.
  cairo_save(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  // When the frame is thicker than half the rectangle the inner hole is skipped and the whole
  // rectangle fills.
  int w = rc.right - rc.left - 2 * size, h = rc.bottom - rc.top - 2 * size;
  if (w > 0 && h > 0) cairo_rectangle(cr, rc.left + size, rc.top + size, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}

void AddRoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  // Radii larger than half the side would make the arcs cross, so they are capped; a zero radius
  // falls back to a plain rectangle.
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Starts a new sub-path so the first arc does not draw a line from any earlier current point.
  cairo_new_sub_path(cr);
  // Each corner is a unit-circle arc scaled to rx by ry around its centre, giving elliptical
  // corners; the scale is undone before the next corner.
  auto corner = [cr, rx, ry](double cx, double cy, double a1, double a2) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a1, a2);
    cairo_restore(cr);
  };
  // Corners go clockwise from top right, and the arcs join by straight edges between them.
  corner(x + w - rx, y + ry, -M_PI / 2, 0);
  corner(x + w - rx, y + h - ry, 0, M_PI / 2);
  corner(x + rx, y + h - ry, M_PI / 2, M_PI);
  corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void FillRoundRect(cairo_t* cr, const RECT& rc, int ellipseW, int ellipseH, Color argb) {
  if ((argb >> 24) == 0 || IsRectEmpty(rc)) return;
  SetSourceColor(cr, argb);
  // Skins give the corner ellipse's size, so halving gives the radius; an ellipse of 8 by 8 gives
  // 4-pixel corners.
  AddRoundRectPath(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, ellipseW / 2.0, ellipseH / 2.0);
  cairo_fill(cr);
}

void DrawRoundRect(cairo_t* cr, const RECT& rc, int size, int ellipseW, int ellipseH, Color argb) {
  double rx = ellipseW / 2.0, ry = ellipseH / 2.0;
  if ((argb >> 24) == 0 || size <= 0 || IsRectEmpty(rc)) return;
  SetSourceColor(cr, argb);
  cairo_save(cr);
  cairo_set_line_width(cr, size);
  double half = size / 2.0;
  // Cairo strokes centred on the path, so the path is inset by half the line width to keep the
  // whole frame inside rc, and the radii shrink by the same amount so the outer edge follows the
  // filled shape's curve.
  AddRoundRectPath(cr, rc.left + half, rc.top + half, rc.right - rc.left - size, rc.bottom - rc.top - size,
                   std::max(0.0, rx - half), std::max(0.0, ry - half));
  cairo_stroke(cr);
  cairo_restore(cr);
}

namespace {

// Paints the source rectangle s of the surface into destination d, stretched. Sampling
// stays inside s (a sub-surface with padded edges), so neighbouring patches of a
// nine-patch picture never bleed into each other.
void Blit(cairo_t* cr, cairo_surface_t* surface, double dx, double dy, double dw, double dh, double sx, double sy,
          double sw, double sh, double alpha) {
  // Zero or negative sizes arise from empty nine-patch cells and are skipped.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // A sub-surface limits sampling to s; the clip keeps the stretched pixels inside d.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
  cairo_save(cr);
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  cairo_scale(cr, dw / sw, dh / sh);
  cairo_set_source_surface(cr, part, 0, 0);
  // Padding repeats the edge pixels, so scaled edges do not fade to transparent.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  if (alpha >= 1.0)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  // The sub-surface is released after painting.
  cairo_surface_destroy(part);
}

}  // namespace

void DrawSurface(cairo_t* cr, cairo_surface_t* surface, const RECT& dest, const RECT& source, const RECT& corner,
                 uint8_t alpha) {
  if (IsRectEmpty(dest) || IsRectEmpty(source)) return;
  double a = alpha / 255.0;
  int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  int sw = source.right - source.left, sh = source.bottom - source.top;
  // Corners larger than either rectangle would overlap; keep them within bounds.
  int l = std::clamp(corner.left, 0, std::min(sw, dw));
  int r = std::clamp(corner.right, 0, std::min(sw, dw) - l);
  int t = std::clamp(corner.top, 0, std::min(sh, dh));
  int b = std::clamp(corner.bottom, 0, std::min(sh, dh) - t);
  // No corners: one stretched blit of the whole source.
  if (l == 0 && r == 0 && t == 0 && b == 0) {
    Blit(cr, surface, dest.left, dest.top, dw, dh, source.left, source.top, sw, sh, a);
    return;
  }
  // Nine patches: fixed corners, stretched edges and centre.
  const int dxs[4] = {dest.left, dest.left + l, dest.right - r, dest.right};
  const int dys[4] = {dest.top, dest.top + t, dest.bottom - b, dest.bottom};
  const int sxs[4] = {source.left, source.left + l, source.right - r, source.right};
  const int sys[4] = {source.top, source.top + t, source.bottom - b, source.bottom};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      Blit(cr, surface, dxs[col], dys[row], dxs[col + 1] - dxs[col], dys[row + 1] - dys[row], sxs[col], sys[row],
           sxs[col + 1] - sxs[col], sys[row + 1] - sys[row], a);
}

bool DrawImage(cairo_t* cr, const RECT& item, const ImageSpec& spec) {
  // An empty spec counts as success; false only means the picture could not be loaded or its
  // source lies outside it.
  if (spec.IsEmpty()) return true;
  cairo_surface_t* surface = ImageCache::Instance().Get(spec.file);
  if (!surface) return false;
  RECT dest = item;
  // The spec's dest is an offset from item's top-left, not a screen rectangle.
  if (spec.hasDest) {
    dest = RECT{item.left + spec.dest.left, item.top + spec.dest.top, item.left + spec.dest.right,
                item.top + spec.dest.bottom};
  }
  RECT source{0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
  if (spec.hasSource) {
    RECT clipped;
    // The source is trimmed to the picture's pixels; a source wholly outside it draws nothing.
    if (!IntersectRect(clipped, spec.source, source)) return false;
    source = clipped;
  }
  DrawSurface(cr, surface, dest, source, spec.corner, spec.fade);
  return true;
}

PangoFontDescription* CreateFontDescription(const FontInfo& font) {
  // With no family the fallback list alone is used; otherwise the skin's family comes first.
  std::string families = font.family.empty() ? std::string(kCjkFallbackFamilies)
                                             : font.family + "," + kCjkFallbackFamilies;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, families.c_str());
  // Sizes are pixels, not points, and are kept at least 1.
  pango_font_description_set_absolute_size(desc, std::max(1, font.size) * PANGO_SCALE);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return desc;
}

namespace {

void ConfigureLayout(PangoLayout* layout, const FontInfo& font, std::string_view text, int width, unsigned style) {
  PangoFontDescription* desc = CreateFontDescription(font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  // Underline is the only attribute set here, applied over the whole text.
  if (font.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  // A copy is needed because the single-line case rewrites line breaks.
  std::string owned(text);
  if (style & DT_SINGLELINE) {
    // One line: line breaks in the text show as spaces.
    std::replace(owned.begin(), owned.end(), '\n', ' ');
    std::replace(owned.begin(), owned.end(), '\r', ' ');
    pango_layout_set_single_paragraph_mode(layout, TRUE);
  }
  pango_layout_set_text(layout, owned.c_str(), static_cast<int>(owned.size()));
  // A width of 0 or less leaves the layout unbounded, which MeasureText uses for unlimited width.
  if (width > 0) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    if (style & DT_END_ELLIPSIS) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // Multi-line text wraps at words, breaking inside long words when needed; a single line
    // without ellipsis drops the width again and may run past the box.
    if (!(style & DT_SINGLELINE)) pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    else if (!(style & DT_END_ELLIPSIS)) pango_layout_set_width(layout, -1);
  }
  PangoAlignment align = PANGO_ALIGN_LEFT;
  if (style & DT_CENTER) align = PANGO_ALIGN_CENTER;
  else if (style & DT_RIGHT) align = PANGO_ALIGN_RIGHT;
  pango_layout_set_alignment(layout, align);
}

}  // namespace

PangoLayout* CreateTextLayout(cairo_t* cr, const FontInfo& font, std::string_view text, int width, unsigned style) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  ConfigureLayout(layout, font, text, width, style);
  return layout;
}

void DrawText(cairo_t* cr, const RECT& rc, std::string_view text, Color argb, const FontInfo& font, unsigned style) {
  if (text.empty() || (argb >> 24) == 0 || IsRectEmpty(rc)) return;
  int width = rc.right - rc.left, height = rc.bottom - rc.top;
  PangoLayout* layout = CreateTextLayout(cr, font, text, width, style);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  // A single line wider than the box without ellipsis keeps its own placement: Pango
  // aligns only inside a set width, so place it by hand.
  double x = rc.left;
  // A width of -1 here means an unbounded single line, which Pango cannot centre or right-align.
  if (pango_layout_get_width(layout) < 0) {
    // For example, text 120 wide in a box 100 wide centred starts 10 pixels left of the box and is
    // trimmed by the clip.
    if (style & DT_CENTER) x = rc.left + (width - tw) / 2.0;
    else if (style & DT_RIGHT) x = rc.right - tw;
  }
  double y = rc.top;
  // Vertical placement is always manual, since Pango has no vertical alignment; text taller than
  // the box is clipped.
  if (style & DT_VCENTER) y = rc.top + (height - th) / 2.0;
  else if (style & DT_BOTTOM) y = rc.bottom - th;
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, width, height);
  cairo_clip(cr);
  SetSourceColor(cr, argb);
  // Starting on whole pixels keeps the glyphs on the pixel grid.
  cairo_move_to(cr, std::floor(x), std::floor(y));
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

SIZE MeasureText(const FontInfo& font, std::string_view text, int maxWidth, unsigned style) {
  // The default font map is fetched once and shared; each call gets its own context and layout.
  static PangoFontMap* fontMap = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fontMap);
  PangoLayout* layout = pango_layout_new(context);
  // Uses the same setup as DrawText, so measured sizes match what is drawn for the same width and
  // style.
  ConfigureLayout(layout, font, text, maxWidth, style);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  g_object_unref(context);
  return SIZE{w, h};
}

}  // namespace dui
