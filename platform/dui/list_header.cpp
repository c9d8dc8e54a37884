/*
 * Implements the list header and its column items. The header lays its items out like a horizontal
 * layout, but when the body is scrolled or the items need more room it shifts and widens the
 * laid-out range, then tells its owner list after every layout. Each header item is a button that
 * sends "headerclick" when activated. When dragable, a press on its right separator strip becomes
 * a width drag: the press records the start x and width, each move sets a fixed width, and the
 * release ends the drag.
 */
#include "dui/list_header.h"

#include <algorithm>

#include "dui/list.h"
#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {

std::string_view CListHeaderUI::GetClass() const { return "ListHeader"; }

const AttributeTable& CListHeaderUI::StaticAttributes() {
  static const AttributeTable table = AttributeTable::Derive(CHorizontalLayoutUI::StaticAttributes());
  return table;
}

const AttributeTable& CListHeaderUI::GetAttributeTable() const { return StaticAttributes(); }

SIZE CListHeaderUI::EstimateSize(SIZE available) {
  SIZE size = CHorizontalLayoutUI::EstimateSize(available);
  if (size.cy == 0) {
    // Without a fixed height, the header takes the tallest item's fixed height, never below 24,
    // plus the top and bottom inset. Items without a fixed height count as 0.
    int tallest = 24;
    for (int i = 0; i < GetCount(); ++i) tallest = std::max(tallest, GetItemAt(i)->GetFixedHeight());
    size.cy = tallest + m_rcInset.top + m_rcInset.bottom;
  }
  return size;
}

int CListHeaderUI::NaturalWidth() const {
  // Summed in 64 bits and capped at one million, so many wide items cannot overflow int. Example:
  // inset 2+2, one item fixed at 100, one with minimum 50, no padding, child padding 3: 4 + 150 +
  // 3 = 157.
  long long width = static_cast<long long>(m_rcInset.left) + m_rcInset.right;
  int shown = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    if (!item->IsVisible() || item->IsFloat()) continue;
    RECT pad = item->GetPadding();
    int w = item->GetFixedWidth() > 0 ? item->GetFixedWidth() : item->GetMinWidth();
    width += static_cast<long long>(w) + pad.left + pad.right;
    ++shown;
  }
  // Child padding goes only between shown items, so a single shown item adds none.
  if (shown > 1) width += static_cast<long long>(shown - 1) * m_iChildPadding;
  return static_cast<int>(std::min<long long>(width, 1000000));
}

bool CListHeaderUI::SetScrollOffset(int offset) {
  // Negative offsets clamp to zero. An unchanged offset returns false and skips the relayout.
  if (offset < 0) offset = 0;
  if (offset == m_nScrollOffset) return false;
  m_nScrollOffset = offset;
  NeedUpdate();
  return true;
}

SIZE CListHeaderUI::LayoutChildren(RECT rc) {
  // Wider items than the header, or a scrolled body: lay the items out over the full
  // natural width, shifted by the body's horizontal position (the paint is clipped).
  const int natural = NaturalWidth() - m_rcInset.left - m_rcInset.right;
  const int width = rc.right - rc.left;
  // Example: natural 600, width 400, offset 50: rc.left moves 50 to the left and the range becomes
  // 600 wide, so items past the visible edge keep their full widths. With no offset and enough
  // room, rc is left as it is.
  if (m_nScrollOffset > 0 || natural > width) {
    rc.left -= m_nScrollOffset;
    rc.right = rc.left + std::max(natural, width);
  }
  SIZE needed = CHorizontalLayoutUI::LayoutChildren(rc);
  // The owner is told after every layout, even when nothing moved.
  if (m_pOwnerList) m_pOwnerList->OnHeaderLaidOut();
  return needed;
}

CListHeaderItemUI::CListHeaderItemUI() {
  m_bClickable = true;
  m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

std::string_view CListHeaderItemUI::GetClass() const { return "ListHeaderItem"; }

const AttributeTable& CListHeaderItemUI::StaticAttributes() {
  static const AttributeTable table = AttributeTable::Derive(CButtonUI::StaticAttributes())
                                          .Add("dragable", &ParseBool, &CListHeaderItemUI::SetDragable)
                                          .Add("sepwidth", &ParseInt, &CListHeaderItemUI::SetSepWidth)
                                          .Add("sepimage", &ParsePictureOrEmpty, &CListHeaderItemUI::SetSepImage);
  return table;
}

const AttributeTable& CListHeaderItemUI::GetAttributeTable() const { return StaticAttributes(); }

void CListHeaderItemUI::SetSepImage(ImageSpec image) {
  m_sepImage = std::move(image);
  Invalidate();
}

bool CListHeaderItemUI::Activate() {
  // Hidden or disabled items send nothing and return false.
  if (!IsVisible() || !IsEnabled()) return false;
  if (m_pManager) m_pManager->SendNotify(this, "headerclick");
  return true;
}

bool CListHeaderItemUI::InSeparator(POINT pt) const {
  // The separator is the rightmost m_nSepWidth pixels, both ends included. Only dragable items
  // with a positive separator width have one.
  return m_bDragable && m_nSepWidth > 0 && pt.x >= m_rcItem.right - m_nSepWidth && pt.x <= m_rcItem.right &&
         pt.y >= m_rcItem.top && pt.y < m_rcItem.bottom;
}

void CListHeaderItemUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      // A press inside the separator starts a resize and is kept from the button, so it does not
      // turn into a click.
      if (IsEnabled() && InSeparator(event.ptMouse)) {
        m_bResizing = true;
        m_nDragStartX = event.ptMouse.x;
        m_nDragStartWidth = GetWidth();
        return;
      }
      break;
    case UIEVENT_MOUSEMOVE:
      if (m_bResizing) {
        // The new width is the start width plus the mouse travel, clamped between the larger of
        // the separator width and the minimum width, and the maximum width. Example: start 120,
        // press at x 300, move to 340, minimum 30: width 160.
        int width = std::clamp(m_nDragStartWidth + event.ptMouse.x - m_nDragStartX, std::max(m_nSepWidth, GetMinWidth()),
                               GetMaxWidth());
        SetFixedWidth(width);
        return;
      }
      break;
    case UIEVENT_BUTTONUP:
      // The release ends the drag without passing the event on, so a resize never produces a
      // headerclick.
      if (m_bResizing) {
        m_bResizing = false;
        return;
      }
      break;
    default:
      break;
  }
  CButtonUI::DoEvent(event);
}

void CListHeaderItemUI::PaintStatusImage(cairo_t* cr) {
  CButtonUI::PaintStatusImage(cr);
  if (!m_sepImage.IsEmpty()) {
    ImageSpec sep = m_sepImage;
    // The separator picture covers the item's rightmost m_nSepWidth pixels, in coordinates
    // relative to the item, and is drawn over the button's own status image.
    sep.dest = RECT{GetWidth() - m_nSepWidth, 0, GetWidth(), GetHeight()};
    sep.hasDest = true;
    DrawImage(cr, sep);
  }
}

}  // namespace dui
