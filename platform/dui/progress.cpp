/*
 * Paints a progress bar on top of the label it derives from. The setters keep min <= value <= max
 * and repaint, and FilledRect turns that state into the part of TrackRect() that stands for [min,
 * value]. PaintBkColor fills the track, and PaintStatusImage then draws the fore colour and fore
 * picture over the filled part only. Subclasses can narrow the track by overriding TrackRect, and
 * both painters and FilledRect follow it.
 */
#include "dui/progress.h"

#include <algorithm>

#include "dui/button.h"
#include "dui/render.h"

namespace dui {

// Progress text defaults to one line, centred both ways, over the bar.
CProgressUI::CProgressUI() { m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

std::string_view CProgressUI::GetClass() const { return "Progress"; }

const AttributeTable& CProgressUI::StaticAttributes() {
  // Built once from the label's table, so every label attribute also applies to a progress bar.
  static const AttributeTable table = AttributeTable::Derive(CLabelUI::StaticAttributes())
                                          .Add("hor", &ParseBool, &CProgressUI::SetHorizontal)
                                          .Add("min", &ParseInt, &CProgressUI::SetMinValue)
                                          .Add("max", &ParseInt, &CProgressUI::SetMaxValue)
                                          .Add("value", &ParseInt, &CProgressUI::SetValue)
                                          .Add("foreimage", &ParsePictureOrEmpty, &CProgressUI::SetForeImage)
                                          .Add("forecolor", &ParseColor, &CProgressUI::SetForeColor)
                                          .Add("isstretchfore", &ParseBool, &CProgressUI::SetStretchForeImage);
  return table;
}

const AttributeTable& CProgressUI::GetAttributeTable() const { return StaticAttributes(); }

void CProgressUI::SetHorizontal(bool horizontal) {
  m_bHorizontal = horizontal;
  Invalidate();
}

void CProgressUI::SetMinValue(int min) {
  // Raising min above max pulls max up to it; for example, with max 100, min 150 gives a range of
  // [150,150] and value 150.
  m_nMin = min;
  if (m_nMax < m_nMin) m_nMax = m_nMin;
  m_nValue = std::clamp(m_nValue, m_nMin, m_nMax);
  Invalidate();
}

void CProgressUI::SetMaxValue(int max) {
  m_nMax = max;
  if (m_nMin > m_nMax) m_nMin = m_nMax;
  m_nValue = std::clamp(m_nValue, m_nMin, m_nMax);
  Invalidate();
}

void CProgressUI::SetValue(int value) {
  // Clamping before the comparison means an out-of-range value equal to the current bound causes
  // no repaint.
  value = std::clamp(value, m_nMin, m_nMax);
  if (value == m_nValue) return;
  m_nValue = value;
  Invalidate();
}

void CProgressUI::SetForeImage(ImageSpec image) {
  m_foreImage = std::move(image);
  Invalidate();
}

void CProgressUI::SetForeColor(Color color) {
  m_dwForeColor = color;
  Invalidate();
}

void CProgressUI::SetStretchForeImage(bool on) {
  m_bStretchForeImage = on;
  Invalidate();
}

RECT CProgressUI::FilledRect() const {
  RECT track = TrackRect();
  RECT rc = track;
  if (m_nMax <= m_nMin) {
    // An empty range reads as empty, not as a division by zero.
    if (m_bHorizontal) rc.right = rc.left; else rc.top = rc.bottom;
    return rc;
  }
  // For example, min 0, max 100, value 25 and a track from x 10 to 210 give fraction 0.25 and
  // right = 10 + int(200 * 0.25 + 0.5) = 60; a vertical bar fills upwards from the bottom instead.
  double fraction = double(m_nValue - m_nMin) / double(m_nMax - m_nMin);
  if (m_bHorizontal)
    rc.right = track.left + static_cast<int>((track.right - track.left) * fraction + 0.5);
  else
    rc.top = track.bottom - static_cast<int>((track.bottom - track.top) * fraction + 0.5);
  return rc;
}

void CProgressUI::PaintBkColor(cairo_t* cr) {
  // A zero colour means no background; only the track is filled, not the whole item.
  if (!m_dwBackColor) return;
  RECT track = TrackRect();
  if (m_cxyBorderRound.cx > 0 && m_cxyBorderRound.cy > 0)
    FillRoundRect(cr, track, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_dwBackColor);
  else
    FillRect(cr, track, m_dwBackColor);
}

void CProgressUI::PaintStatusImage(cairo_t* cr) {
  RECT filled = FilledRect();
  if (IsRectEmpty(filled)) return;
  // The fore colour goes first so a fore picture with transparency shows it underneath.
  if (m_dwForeColor) {
    if (m_cxyBorderRound.cx > 0 && m_cxyBorderRound.cy > 0)
      FillRoundRect(cr, filled, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_dwForeColor);
    else
      FillRect(cr, filled, m_dwForeColor);
  }
  if (m_foreImage.IsEmpty()) return;
  if (m_bStretchForeImage) {
    ImageSpec stretched = m_foreImage;
    // The dest is made relative to the control's rectangle, as picture specs are, so the picture
    // is squeezed into just the filled part.
    stretched.dest = RECT{filled.left - m_rcItem.left, filled.top - m_rcItem.top, filled.right - m_rcItem.left,
                          filled.bottom - m_rcItem.top};
    stretched.hasDest = true;
    DrawImage(cr, stretched);
    return;
  }
  // Clipped: the picture covers the track, the value reveals part of it.
  cairo_save(cr);
  cairo_rectangle(cr, filled.left, filled.top, filled.right - filled.left, filled.bottom - filled.top);
  cairo_clip(cr);
  ImageSpec whole = m_foreImage;
  RECT track = TrackRect();
  // Without a dest of its own the picture spans the whole track, and the clip above shows only the
  // filled share of it.
  if (!whole.hasDest) {
    whole.dest = RECT{track.left - m_rcItem.left, track.top - m_rcItem.top, track.right - m_rcItem.left,
                      track.bottom - m_rcItem.top};
    whole.hasDest = true;
  }
  DrawImage(cr, whole);
  cairo_restore(cr);
}

}  // namespace dui
