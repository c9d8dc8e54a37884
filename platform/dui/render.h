// Cairo and Pango painting helpers of the toolkit: colours, borders, round corners,
// pictures with dest/source/corner (nine-patch) and text with alignment, ellipsis and
// line breaking in the skin's fonts.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string_view>

#include "dui/attributes.h"
#include "dui/paint_manager.h"

namespace dui {

// Families tried after a skin font's own, so Chinese text always finds glyphs.
inline constexpr const char* kCjkFallbackFamilies = "WenQuanYi Micro Hei,Noto Sans CJK SC,sans-serif";

bool IntersectRect(RECT& out, const RECT& a, const RECT& b);
bool PtInRect(const RECT& rc, POINT pt);
bool IsRectEmpty(const RECT& rc);

void SetSourceColor(cairo_t* cr, Color argb);
void FillRect(cairo_t* cr, const RECT& rc, Color argb);
// A frame of `size` pixels inside rc.
void DrawRect(cairo_t* cr, const RECT& rc, int size, Color argb);
// Round rectangles: rx, ry are the corner radii. The Fill/Draw forms take the corner
// ellipse's width and height instead, as skins write them ("borderround", "roundcorner").
void AddRoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry);
void FillRoundRect(cairo_t* cr, const RECT& rc, int ellipseW, int ellipseH, Color argb);
void DrawRoundRect(cairo_t* cr, const RECT& rc, int size, int ellipseW, int ellipseH, Color argb);
// Pictures: `item` is the control's rectangle; spec.dest is relative to it.
bool DrawImage(cairo_t* cr, const RECT& item, const ImageSpec& spec);
// Draws a whole picture surface (or part of it) stretched into dest, keeping `corner` edges.
void DrawSurface(cairo_t* cr, cairo_surface_t* surface, const RECT& dest, const RECT& source, const RECT& corner,
                 uint8_t alpha);

// Pango font description for a font of the table, with the CJK fallback appended.
// The caller frees it with pango_font_description_free.
PangoFontDescription* CreateFontDescription(const FontInfo& font);
// A layout of text in the font, laid out for rc's width and the DT_* style.
PangoLayout* CreateTextLayout(cairo_t* cr, const FontInfo& font, std::string_view text, int width, unsigned style);
void DrawText(cairo_t* cr, const RECT& rc, std::string_view text, Color argb, const FontInfo& font, unsigned style);
// The pixel size text takes in the font when laid out for maxWidth (0: unlimited).
SIZE MeasureText(const FontInfo& font, std::string_view text, int maxWidth, unsigned style);

}  // namespace dui
