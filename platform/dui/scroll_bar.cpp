/*
 * Draws and drives a scroll bar whose thumb shows the visible part of a scroll range. Install
 * registers it as the factory containers use to create their bars; such a bar reaches its owner
 * container through m_pOwner, while a bar built from a skin has none. Range and position are held
 * in content units, and TrackLength, ThumbLength and GetThumbRect turn them into pixels on the
 * bar. Mouse events on the bar go through ScrollTo, which lets the owner, when there is one,
 * settle the position and then reads it back into the bar.
 */
#include "dui/scroll_bar.h"

#include <algorithm>

#include "dui/button.h"
#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {

namespace {
// Shortest thumb in pixels, so long content still leaves a thumb that can be grabbed.
constexpr int kMinThumb = 20;
}

CScrollBarUI::CScrollBarUI() = default;

CScrollBarUI::CScrollBarUI(CContainerUI* owner, bool horizontal) : m_pOwner(owner), m_bHorizontal(horizontal) {
  m_nRange = 0;
}

std::string_view CScrollBarUI::GetClass() const { return "ScrollBar"; }

const AttributeTable& CScrollBarUI::StaticAttributes() {
  // Accepts only positive integers; zero, negative or unreadable values are reported as parse
  // failures.
  auto thickness = [](CControlUI& c, std::string_view v, std::string*) {
    int n = 0;
    if (!ParseInt(v, n) || n <= 0) return false;
    static_cast<CScrollBarUI&>(c).SetThickness(n);
    return true;
  };
  static const AttributeTable table = AttributeTable::Derive(CControlUI::StaticAttributes())
                                          .Add("hor", &ParseBool, &CScrollBarUI::SetHorizontal)
                                          .Add("range", &ParseInt, &CScrollBarUI::SetRangeAttr)
                                          .Add("value", &ParseInt, &CScrollBarUI::SetPosAttr)
                                          .Add("linesize", &ParseInt, &CScrollBarUI::SetLineSize)
                                          .AddRaw("thickness", thickness)
                                          .Add("thumbcolor", &ParseColor, &CScrollBarUI::SetThumbColor)
                                          .Add("thumbhotcolor", &ParseColor, &CScrollBarUI::SetThumbHotColor)
                                          .Add("thumbimage", &ParsePictureOrEmpty, &CScrollBarUI::SetThumbImage)
                                          .Add("thumbhotimage", &ParsePictureOrEmpty, &CScrollBarUI::SetThumbHotImage);
  return table;
}

const AttributeTable& CScrollBarUI::GetAttributeTable() const { return StaticAttributes(); }

void CScrollBarUI::Install() {
  // After this runs, containers create this class for their scroll bars, passing themselves as
  // owner.
  SetScrollBarFactory([](CContainerUI& owner, bool horizontal) -> std::unique_ptr<CControlUI> {
    return std::make_unique<CScrollBarUI>(&owner, horizontal);
  });
}

void CScrollBarUI::SetHorizontal(bool horizontal) {
  m_bHorizontal = horizontal;
  Invalidate();
}

void CScrollBarUI::SetThickness(int thickness) {
  m_nThickness = thickness;
  // The orientation current at this call decides whether the thickness becomes the fixed height or
  // the fixed width.
  if (m_bHorizontal)
    SetFixedHeight(thickness);
  else
    SetFixedWidth(thickness);
}

void CScrollBarUI::SetThumbColor(Color c) {
  m_dwThumbColor = c;
  Invalidate();
}

void CScrollBarUI::SetThumbHotColor(Color c) {
  m_dwThumbHotColor = c;
  Invalidate();
}

void CScrollBarUI::SetThumbImage(ImageSpec image) {
  m_thumbImage = std::move(image);
  Invalidate();
}

void CScrollBarUI::SetThumbHotImage(ImageSpec image) {
  m_thumbHotImage = std::move(image);
  Invalidate();
}

void CScrollBarUI::SetScrollRange(int range) {
  // Negative ranges become 0, and the position is pulled back inside the new range.
  range = std::max(0, range);
  if (range == m_nRange) return;
  m_nRange = range;
  m_nScrollPos = std::clamp(m_nScrollPos, 0, m_nRange);
  Invalidate();
}

void CScrollBarUI::SetScrollPos(int pos) {
  pos = std::clamp(pos, 0, m_nRange);
  if (pos == m_nScrollPos) return;
  m_nScrollPos = pos;
  Invalidate();
}

int CScrollBarUI::TrackLength() const { return m_bHorizontal ? GetWidth() : GetHeight(); }

// The thumb stands for the view: its share of the track is view / (view + range).
int CScrollBarUI::ThumbLength() const {
  int track = TrackLength();
  if (track <= 0) return 0;
  if (m_nRange <= 0) return track;
  // For example, a 200-pixel track and range 600 give 200 * 200 / 800 = 50; range 3000 gives 12,
  // raised to kMinThumb 20. The 64-bit product keeps large tracks from overflowing.
  long long len = static_cast<long long>(track) * track / (static_cast<long long>(track) + m_nRange);
  return std::min(track, std::max(kMinThumb, static_cast<int>(len)));
}

RECT CScrollBarUI::GetThumbRect() const {
  int track = TrackLength();
  int thumb = ThumbLength();
  // The position maps linearly onto the free space; for example, track 200, thumb 50, position 300
  // of 600 give an offset of 150 * 300 / 600 = 75.
  int offset = (m_nRange > 0 && track > thumb)
                   ? static_cast<int>(static_cast<long long>(track - thumb) * m_nScrollPos / m_nRange)
                   : 0;
  RECT rc = m_rcItem;
  if (m_bHorizontal) {
    rc.left += offset;
    rc.right = rc.left + thumb;
  } else {
    rc.top += offset;
    rc.bottom = rc.top + thumb;
  }
  return rc;
}

void CScrollBarUI::ScrollTo(int pos) {
  pos = std::clamp(pos, 0, m_nRange);
  // With an owner, the container may limit the position further; reading it back keeps the bar and
  // the owner in step, and this path sends no notification of its own.
  if (m_pOwner) {
    SIZE sz = m_pOwner->GetScrollPos();
    if (m_bHorizontal)
      sz.cx = pos;
    else
      sz.cy = pos;
    m_pOwner->SetScrollPos(sz);  // the owner calls back SetScrollPos on this bar
    SetScrollPos(m_bHorizontal ? m_pOwner->GetScrollPos().cx : m_pOwner->GetScrollPos().cy);
    return;
  }
  if (pos == m_nScrollPos) return;
  SetScrollPos(pos);
  // Only an ownerless bar reports its own change, and only when the position really moved.
  if (m_pManager) m_pManager->SendNotify(this, kNotifyValueChanged, static_cast<WPARAM>(m_nScrollPos));
}

void CScrollBarUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
      // A double click acts as another press; a bar with nothing to scroll ignores presses.
      if (!IsEnabled() || m_nRange <= 0) return;
      RECT thumb = GetThumbRect();
      int along = m_bHorizontal ? event.ptMouse.x : event.ptMouse.y;
      int thumbStart = m_bHorizontal ? thumb.left : thumb.top;
      int thumbEnd = m_bHorizontal ? thumb.right : thumb.bottom;
      if (along >= thumbStart && along < thumbEnd) {
        m_bDragging = true;
        // The grab point inside the thumb is kept so the thumb does not jump under the mouse while
        // dragged.
        m_nDragOffset = along - thumbStart;
        m_uThumbState |= UISTATE_PUSHED;
        Invalidate();
      } else {
        // A press on the track moves by one view.
        int page = std::max(m_nLineSize, TrackLength());
        ScrollTo(m_nScrollPos + (along < thumbStart ? -page : page));
      }
      return;
    }
    case UIEVENT_MOUSEMOVE:
      if (m_bDragging) {
        int track = TrackLength() - ThumbLength();
        int along = (m_bHorizontal ? event.ptMouse.x - m_rcItem.left : event.ptMouse.y - m_rcItem.top) - m_nDragOffset;
        // The pointer's place in the free space maps back to a position; for example, 75 pixels
        // into 150 with range 600 gives 300, and ScrollTo clamps a drag past either end.
        if (track > 0) ScrollTo(static_cast<int>(static_cast<long long>(along) * m_nRange / track));
      } else {
        // Repaints only when the hot state actually changes.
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
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      m_uThumbState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_SCROLLWHEEL:
      if (m_pOwner) {
        m_pOwner->DoEvent(event);
      } else {
        // Without an owner the wheel moves one line up for SB_LINEUP and one line down for
        // anything else.
        ScrollTo(m_nScrollPos + (event.wParam == SB_LINEUP ? -m_nLineSize : m_nLineSize));
      }
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CScrollBarUI::PaintStatusImage(cairo_t* cr) {
  // A container's bar with nothing to scroll shows no thumb; an ownerless bar still draws a
  // full-length one.
  if (m_nRange <= 0 && m_pOwner) return;
  RECT thumb = GetThumbRect();
  bool hot = (m_uThumbState & (UISTATE_HOT | UISTATE_PUSHED)) != 0;
  // A hot or pushed thumb uses the hot picture when there is one, and the normal picture
  // otherwise.
  const ImageSpec& image = hot && !m_thumbHotImage.IsEmpty() ? m_thumbHotImage : m_thumbImage;
  if (!image.IsEmpty()) {
    ImageSpec placed = image;
    placed.dest = RECT{thumb.left - m_rcItem.left, thumb.top - m_rcItem.top, thumb.right - m_rcItem.left,
                       thumb.bottom - m_rcItem.top};
    placed.hasDest = true;
    DrawImage(cr, placed);
    return;
  }
  // A rounded bar inset by two pixels across, the look of current desktops.
  RECT body = thumb;
  if (m_bHorizontal) {
    body.top += 2;
    body.bottom -= 2;
  } else {
    body.left += 2;
    body.right -= 2;
  }
  // The value is passed as the corner ellipse's size, so the actual radius is half of it; an
  // 8-pixel body gives an ellipse of 4 and 2-pixel corners.
  int radius = std::max(1, (m_bHorizontal ? body.bottom - body.top : body.right - body.left) / 2);
  FillRoundRect(cr, body, radius, radius, hot ? m_dwThumbHotColor : m_dwThumbColor);
}

}  // namespace dui
