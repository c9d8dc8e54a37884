/*
 * Implements a slider on top of the progress bar. The value comes from where the mouse falls on a
 * track that is inset by half a thumb at each end, and the thumb is drawn centred on the edge of
 * the part the progress bar fills. Mouse down starts a drag that sets the value on every move and
 * sends valuechanged once, on release. Wheel notches and arrow keys step by the change step and
 * notify only when the value actually moves. Painting draws a built-in track when no pictures or
 * colours are set, otherwise defers to the progress bar, and then draws the thumb picture for its
 * state or a ringed disc.
 */
#include "dui/slider.h"

#include <algorithm>
#include <cmath>

#include "dui/button.h"
#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {

CSliderUI::CSliderUI() {
  // A zero back colour, together with no fore colour and no pictures, selects the built-in track
  // in PaintStatusImage.
  m_dwBackColor = 0;
  m_bClickable = false;
}

std::string_view CSliderUI::GetClass() const { return "Slider"; }

const AttributeTable& CSliderUI::StaticAttributes() {
  // Starts from the progress bar's table, so its attributes are accepted too, then adds the thumb
  // settings.
  static const AttributeTable table = AttributeTable::Derive(CProgressUI::StaticAttributes())
                                          .Add("step", &ParseInt, &CSliderUI::SetChangeStep)
                                          .Add("thumbsize", &ParseSize, &CSliderUI::SetThumbSize)
                                          .Add("thumbimage", &ParsePictureOrEmpty, &CSliderUI::SetThumbImage)
                                          .Add("thumbhotimage", &ParsePictureOrEmpty, &CSliderUI::SetThumbHotImage)
                                          .Add("thumbpushedimage", &ParsePictureOrEmpty, &CSliderUI::SetThumbPushedImage)
                                          .Add("thumbcolor", &ParseColor, &CSliderUI::SetThumbColor);
  return table;
}

const AttributeTable& CSliderUI::GetAttributeTable() const { return StaticAttributes(); }

void CSliderUI::SetThumbSize(SIZE size) {
  // Each side is kept at least 1 so TrackRect and the disc radius stay defined; for example {0,
  // 20} becomes {1, 20}.
  m_szThumb = SIZE{std::max(1, size.cx), std::max(1, size.cy)};
  Invalidate();
}

void CSliderUI::SetThumbImage(ImageSpec image) {
  m_thumbImage = std::move(image);
  Invalidate();
}

void CSliderUI::SetThumbHotImage(ImageSpec image) {
  m_thumbHotImage = std::move(image);
  Invalidate();
}

void CSliderUI::SetThumbPushedImage(ImageSpec image) {
  m_thumbPushedImage = std::move(image);
  Invalidate();
}

void CSliderUI::SetThumbColor(Color color) {
  m_dwThumbColor = color;
  Invalidate();
}

// The thumb's centre travels from half a thumb inside one end to half a thumb inside
// the other, so the thumb never leaves the control.
RECT CSliderUI::TrackRect() const {
  RECT rc = m_rcItem;
  if (m_bHorizontal) {
    rc.left += m_szThumb.cx / 2;
    // Takes the rounded-up half here so the two insets add up to the full thumb: a 13-wide thumb
    // on a 0..100 control leaves the track at 6..93.
    rc.right -= m_szThumb.cx - m_szThumb.cx / 2;
  } else {
    rc.top += m_szThumb.cy / 2;
    rc.bottom -= m_szThumb.cy - m_szThumb.cy / 2;
  }
  // A control narrower than its thumb collapses the track to zero span rather than inverting it.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

RECT CSliderUI::GetThumbRect() const {
  RECT filled = FilledRect();
  RECT rc;
  if (m_bHorizontal) {
    // The thumb centres on the end of the filled part: its right edge across, or its top when
    // vertical, since the fill grows upward.
    int cx = filled.right;
    int cy = (m_rcItem.top + m_rcItem.bottom) / 2;
    rc = RECT{cx - m_szThumb.cx / 2, cy - m_szThumb.cy / 2, 0, 0};
  } else {
    int cx = (m_rcItem.left + m_rcItem.right) / 2;
    int cy = filled.top;
    rc = RECT{cx - m_szThumb.cx / 2, cy - m_szThumb.cy / 2, 0, 0};
  }
  rc.right = rc.left + m_szThumb.cx;
  rc.bottom = rc.top + m_szThumb.cy;
  return rc;
}

int CSliderUI::ValueAt(POINT pt) const {
  RECT track = TrackRect();
  double fraction;
  if (m_bHorizontal) {
    // Example: a track of 6..94 spans 88; x = 50 gives 44/88 = 0.5, so with min 0 and max 100 the
    // value is 50.
    int span = track.right - track.left;
    fraction = span > 0 ? double(pt.x - track.left) / span : 0.0;
  } else {
    int span = track.bottom - track.top;
    // Measured from the bottom, so the bottom end of a vertical slider is the minimum.
    fraction = span > 0 ? double(track.bottom - pt.y) / span : 0.0;
  }
  // Clamping lets a drag past either end pin the value to min or max.
  fraction = std::clamp(fraction, 0.0, 1.0);
  return m_nMin + static_cast<int>(std::lround(fraction * (m_nMax - m_nMin)));
}

void CSliderUI::NotifyValue() {
  if (m_pManager) m_pManager->SendNotify(this, kNotifyValueChanged, static_cast<WPARAM>(m_nValue));
}

void CSliderUI::DoEvent(TEventUI& event) {
  if (!IsEnabled() && event.Type != UIEVENT_MOUSELEAVE && event.Type != UIEVENT_KILLFOCUS) {
    // A disabled slider ignores input but still hands the wheel to the base class; mouse-leave and
    // kill-focus fall through so the hot state still clears.
    if (event.Type == UIEVENT_SCROLLWHEEL) CProgressUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      m_bDragging = true;
      m_uThumbState |= UISTATE_PUSHED;
      // The value jumps to the click point at once; no notification is sent until the button is
      // released.
      SetValue(ValueAt(event.ptMouse));
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_bDragging) {
        SetValue(ValueAt(event.ptMouse));
      } else {
        unsigned before = m_uThumbState;
        if (PtInRect(GetThumbRect(), event.ptMouse))
          m_uThumbState |= UISTATE_HOT;
        else
          m_uThumbState &= ~UISTATE_HOT;
        if (before != m_uThumbState) Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_bDragging) {
        m_bDragging = false;
        m_uThumbState &= ~UISTATE_PUSHED;
        SetValue(ValueAt(event.ptMouse));
        Invalidate();
        NotifyValue();  // last use of this: the receiver may remove the slider
      }
      return;
    case UIEVENT_SCROLLWHEEL: {
      int before = m_nValue;
      // SB_LINEUP raises the value by the step and anything else lowers it; SetValue may clamp, so
      // a notification goes out only when the value moved.
      SetValue(m_nValue + (event.wParam == SB_LINEUP ? m_nStep : -m_nStep));
      if (m_nValue != before) NotifyValue();
      return;
    }
    case UIEVENT_KEYDOWN: {
      int delta = 0;
      if (event.chKey == win::VK_RIGHT || event.chKey == win::VK_UP) delta = m_nStep;
      if (event.chKey == win::VK_LEFT || event.chKey == win::VK_DOWN) delta = -m_nStep;
      if (delta) {
        int before = m_nValue;
        SetValue(m_nValue + delta);
        if (m_nValue != before) NotifyValue();
        return;
      }
      // Keys other than the four arrows reach the base class.
      break;
    }
    case UIEVENT_MOUSELEAVE:
      m_uThumbState &= ~UISTATE_HOT;
      Invalidate();
      break;
    default:
      break;
  }
  CProgressUI::DoEvent(event);
}

void CSliderUI::PaintStatusImage(cairo_t* cr) {
  // Without pictures: a thin grey track, the covered part in the thumb's colour.
  if (m_foreImage.IsEmpty() && !m_dwForeColor && m_bkImage.IsEmpty() && !m_dwBackColor) {
    RECT track = TrackRect();
    RECT band = track;
    if (m_bHorizontal) {
      int cy = (m_rcItem.top + m_rcItem.bottom) / 2;
      band.top = cy - 2;
      band.bottom = cy + 2;
    } else {
      int cx = (m_rcItem.left + m_rcItem.right) / 2;
      band.left = cx - 2;
      band.right = cx + 2;
    }
    // A 4-pixel light-grey band centred across the track, with the filled part drawn over it
    // afterwards.
    FillRoundRect(cr, band, 2, 2, 0xFFE5E5E5);
    RECT filled = FilledRect();
    if (m_bHorizontal) {
      band.right = filled.right;
    } else {
      band.top = filled.top;
    }
    if (!IsRectEmpty(band)) FillRoundRect(cr, band, 2, 2, IsEnabled() ? m_dwThumbColor : 0xFFB3B3B3);
  } else {
    CProgressUI::PaintStatusImage(cr);
  }

  RECT thumb = GetThumbRect();
  const ImageSpec* image = &m_thumbImage;
  // A pushed thumb prefers its pushed picture, then the hot picture, then the plain one.
  if ((m_uThumbState & UISTATE_PUSHED) && !m_thumbPushedImage.IsEmpty())
    image = &m_thumbPushedImage;
  else if ((m_uThumbState & (UISTATE_HOT | UISTATE_PUSHED)) && !m_thumbHotImage.IsEmpty())
    image = &m_thumbHotImage;
  if (!image->IsEmpty()) {
    ImageSpec placed = *image;
    // The picture's destination is given relative to the control's own rectangle.
    placed.dest = RECT{thumb.left - m_rcItem.left, thumb.top - m_rcItem.top, thumb.right - m_rcItem.left,
                       thumb.bottom - m_rcItem.top};
    placed.hasDest = true;
    DrawImage(cr, placed);
    return;
  }
  double cx = (thumb.left + thumb.right) / 2.0, cy = (thumb.top + thumb.bottom) / 2.0;
  // One pixel inside half the smaller side, so the 2 to 3 pixel ring stays mostly within the
  // thumb; a 12×12 thumb gives radius 5.
  double r = std::min(m_szThumb.cx, m_szThumb.cy) / 2.0 - 1.0;
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetSourceColor(cr, 0xFFFFFFFF);
  cairo_fill_preserve(cr);
  SetSourceColor(cr, IsEnabled() ? m_dwThumbColor : 0xFFB3B3B3);
  cairo_set_line_width(cr, (m_uThumbState & (UISTATE_HOT | UISTATE_PUSHED)) ? 3.0 : 2.0);
  cairo_stroke(cr);
}

}  // namespace dui
