/*
 * Paints and lays out list rows from the owner's shared TListInfoUI. The free functions choose a
 * row's background, picture, grid lines and text colour by state, and both row classes call them.
 * A label row measures and paints one text, taking font, padding, style and colour from the list
 * when it has an owner and from itself otherwise. A container row places each non-floating child
 * in the column of the same position in info.columns, so its cells follow whatever column extents
 * the list info holds at layout time.
 */
#include "dui/list_element.h"

#include <algorithm>

#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {

// Example: 0x00336699 has a zero alpha byte and becomes 0xFF336699. Any colour with a non-zero
// alpha, however faint, is returned unchanged.
Color ListLineColor(Color c) { return (c & 0xFF000000u) ? c : (c | 0xFF000000u); }

void PaintListRowBackground(cairo_t* cr, const RECT& rc, const TListInfoUI& info, int index, bool selected,
                            bool hot, bool enabled, Color ownBkColor) {
  // The row's own background colour wins over the list's. A non-zero alternate colour then
  // overrides both on odd indexes, so index 3 takes altBkColor and index 2 keeps the base. A
  // negative index never alternates.
  Color bk = ownBkColor ? ownBkColor : info.bkColor;
  if (info.altBkColor && index >= 0 && (index % 2) == 1) bk = info.altBkColor;
  const ImageSpec* image = info.bkImage.IsEmpty() ? nullptr : &info.bkImage;
  // States are checked in the order disabled, selected, hot, so a disabled row that is also
  // selected shows the disabled looks. Colour and picture are replaced independently, and a zero
  // colour or empty picture keeps the one chosen above.
  if (!enabled) {
    if (info.disabledBkColor) bk = info.disabledBkColor;
    if (!info.disabledImage.IsEmpty()) image = &info.disabledImage;
  } else if (selected) {
    if (info.selectedBkColor) bk = info.selectedBkColor;
    if (!info.selectedImage.IsEmpty()) image = &info.selectedImage;
  } else if (hot) {
    if (info.hotBkColor) bk = info.hotBkColor;
    if (!info.hotImage.IsEmpty()) image = &info.hotImage;
  }
  // A zero colour paints nothing, so whatever is underneath shows through.
  if (bk) FillRect(cr, rc, bk);
  if (image) DrawImage(cr, rc, *image);
  // The row line is the bottom pixel row of the rectangle, drawn over the background and picture.
  if (info.showRowLine) FillRect(cr, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom}, ListLineColor(info.lineColor));
  if (info.showColumnLine) {
    // Lines go at the right edge of every column but the last, and are skipped when they fall on
    // or outside the row's edges. Example: columns ending at 100, 250 and 400 give lines at x 99
    // and 249. The i + 1 test keeps an empty vector from underflowing.
    for (size_t i = 0; i + 1 < info.columns.size(); ++i) {
      int x = info.columns[i].right - 1;
      if (x > rc.left && x < rc.right) FillRect(cr, RECT{x, rc.top, x + 1, rc.bottom}, ListLineColor(info.lineColor));
    }
  }
}

Color ListRowTextColor(const TListInfoUI& info, bool selected, bool hot, bool enabled) {
  // A disabled row returns disabledTextColor even when it is zero, so callers fall back to the
  // control's own colour. Selected and hot apply only when their colour is set.
  if (!enabled) return info.disabledTextColor;
  if (selected && info.selectedTextColor) return info.selectedTextColor;
  if (hot && info.hotTextColor) return info.hotTextColor;
  return info.textColor;
}

// ---- CListLabelElementUI ----------------------------------------------------------

CListLabelElementUI::CListLabelElementUI() { m_uTextStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE; }

std::string_view CListLabelElementUI::GetClass() const { return "ListLabelElement"; }

const AttributeTable& CListLabelElementUI::StaticAttributes() {
  static const AttributeTable table = AttributeTable::Derive(CControlUI::StaticAttributes())
                                          .Add("selected", &ParseBool, &CListLabelElementUI::SetSelectedAttr);
  return table;
}

const AttributeTable& CListLabelElementUI::GetAttributeTable() const { return StaticAttributes(); }

SIZE CListLabelElementUI::EstimateSize(SIZE available) {
  SIZE size = CControlUI::EstimateSize(available);
  // A zero height from the base means no fixed height. The row then measures the sample "Ag" in
  // the owner's list font (its own font without an owner), plus 10 and the top and bottom text
  // padding. Without a manager, a default FontInfo is measured.
  if (size.cy == 0) {
    // Text rows without a height take a line of their font plus a little air.
    static const FontInfo fallback;
    const FontInfo& font = m_pManager ? m_pManager->GetFont(m_pOwner ? m_pOwner->GetListInfo().font : m_iFont) : fallback;
    size.cy = MeasureText(font, "Ag", 0, DT_SINGLELINE).cy + 10 + m_rcTextPadding.top + m_rcTextPadding.bottom;
  }
  return size;
}

void CListLabelElementUI::PaintText(cairo_t* cr) {
  // An empty text paints nothing, not even through the fallbacks below.
  if (m_sText.empty()) return;
  static const TListInfoUI none;
  const TListInfoUI& info = m_pOwner ? m_pOwner->GetListInfo() : none;
  Color color = ListRowTextColor(info, m_bSelected, IsPaintedHot(), IsEnabled());
  // The colour falls back in steps: the list's state colour, then the control's own enabled or
  // disabled colour, then the manager's defaults. If it is still zero, opaque black is drawn.
  if (!color) color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
  if (!color && m_pManager) color = IsEnabled() ? m_pManager->GetDefaultTextColor() : m_pManager->GetDefaultDisabledColor();
  RECT pad = m_pOwner ? info.textPadding : m_rcTextPadding;
  // An owned row takes the list's padding, but if any side of the control's own padding is
  // non-zero, the control's whole padding rectangle wins.
  if (m_rcTextPadding.left || m_rcTextPadding.top || m_rcTextPadding.right || m_rcTextPadding.bottom) pad = m_rcTextPadding;
  RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right, m_rcItem.bottom - pad.bottom};
  static const FontInfo fallback;
  // A non-negative own font id wins. Otherwise an owned row uses the list font, and an unowned row
  // passes its negative id on.
  int fontId = (m_iFont >= 0 || !m_pOwner) ? m_iFont : info.font;
  const FontInfo& font = m_pManager ? m_pManager->GetFont(fontId) : fallback;
  // An owned row always uses the list's text style and ignores its own m_uTextStyle.
  unsigned style = m_pOwner ? info.textStyle : m_uTextStyle;
  DrawText(cr, rc, m_sText, color ? color : 0xFF000000, font, style);
}

// ---- CListContainerElementUI ------------------------------------------------------

std::string_view CListContainerElementUI::GetClass() const { return "ListContainerElement"; }

const AttributeTable& CListContainerElementUI::StaticAttributes() {
  static const AttributeTable table = AttributeTable::Derive(CHorizontalLayoutUI::StaticAttributes())
                                          .Add("selected", &ParseBool, &CListContainerElementUI::SetSelectedAttr);
  return table;
}

const AttributeTable& CListContainerElementUI::GetAttributeTable() const { return StaticAttributes(); }

SIZE CListContainerElementUI::LayoutChildren(RECT rc) {
  const std::vector<RECT>* columns = m_pOwner ? &m_pOwner->GetListInfo().columns : nullptr;
  if (!columns || columns->empty()) return CHorizontalLayoutUI::LayoutChildren(rc);
  // Only non-floating children count toward columns. A hidden child still uses up its column, so
  // later children stay aligned. Example: with A hidden, then B, and columns 0–100 and 100–250, B
  // lands in 100–250.
  size_t column = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = GetItemAt(i);
    if (c->IsFloat()) {
      if (c->IsVisible()) SetFloatPos(c);
      continue;
    }
    // Children past the last column get an empty rectangle at the row's right edge, so they are
    // positioned but show nothing.
    if (column >= columns->size()) {
      c->SetPos(RECT{rc.right, rc.top, rc.right, rc.top}, false);
      continue;
    }
    const RECT& col = (*columns)[column++];
    if (!c->IsVisible()) continue;
    RECT pad = c->GetPadding();
    // The cell spans the column horizontally and the row vertically, shrunk by the child's
    // padding.
    RECT cell{col.left + pad.left, rc.top + pad.top, col.right - pad.right, rc.bottom - pad.bottom};
    SIZE want = c->EstimateSize(SIZE{cell.right - cell.left, cell.bottom - cell.top});
    // A child asking for less height than the cell keeps the cell's top and gets its wanted
    // height. A zero or larger request keeps the full cell.
    if (want.cy > 0 && want.cy < cell.bottom - cell.top) cell.bottom = cell.top + want.cy;
    c->SetPos(cell, false);
  }
  // The row reports exactly the rectangle it was given, whatever its children wanted.
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

}  // namespace dui
