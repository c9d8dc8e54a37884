/*
 * Builds a list as a vertical layout with two built-in children: a header at index 0 and a
 * CListBodyUI at index 1 that holds the rows. Row calls (Add, Remove, GetCount, GetItemAt,
 * GetItemIndex) are routed to the body, while the list keeps the selected index m_iCurSel and
 * renumbers rows through Reindex after each change. m_info carries the row looks and the column
 * rectangles copied from the header after each header layout. Horizontal scrolling of the body is
 * carried over to the header and the float overlays by SyncHeaderScroll. The list registers as a
 * message filter on its paint manager to keep the row under the mouse hot.
 */
#include "dui/list.h"

#include <algorithm>

#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {

// ---- CListBodyUI ---------------------------------------------------------------------

std::string_view CListBodyUI::GetClass() const { return "ListBody"; }

IListItemUI* CListBodyUI::RowAt(POINT pt) const {
  // Returns the first visible child whose rectangle holds the point. If that child is not a row,
  // the result is null and no further child is tried.
  if (!PtInRect(GetInnerRect(), pt)) return nullptr;
  for (const auto& item : m_items) {
    if (!item->IsVisible() || !PtInRect(item->GetPos(), pt)) continue;
    return dynamic_cast<IListItemUI*>(item.get());
  }
  return nullptr;
}

SIZE CListBodyUI::LayoutChildren(RECT rc) {
  // With the horizontal scroll bar off, columns is 0 and the plain vertical layout always runs.
  const int columns = IsHScrollEnabled() ? m_pOwnerList->ColumnsWidth() : 0;
  if (columns <= rc.right - rc.left) return CVerticalLayoutUI::LayoutChildren(rc);
  // Lays out rows wider than the view when the columns need it. For example, a 300-wide body with
  // 450 of columns places rows in a 450-wide rectangle and reports at least 450, leaving 150 to
  // scroll.
  rc.right = rc.left + columns;
  SIZE needed = CVerticalLayoutUI::LayoutChildren(rc);
  needed.cx = std::max<int>(needed.cx, columns);
  return needed;
}

void CListBodyUI::SetScrollPos(SIZE pos) {
  CVerticalLayoutUI::SetScrollPos(pos);
  // Runs after the base call, because the header reads the offset from the body's new scroll
  // position.
  m_pOwnerList->SyncHeaderScroll();
}

void CListBodyUI::SetPos(RECT rc, bool needInvalidate) {
  CVerticalLayoutUI::SetPos(rc, needInvalidate);
  m_pOwnerList->SyncHeaderScroll();  // a wider list may have clamped the position
}

// ---- CListUI -------------------------------------------------------------------------

CListUI::CListUI() {
  auto header = std::make_unique<CListHeaderUI>();
  header->SetOwnerList(this);
  header->SetVisible(false);  // shown once it has items
  m_pHeader = header.get();
  // Calls the base AddAt directly, since CListUI::AddAt would route the header and body as rows.
  // The fixed order is header at 0, body at 1.
  CVerticalLayoutUI::AddAt(std::move(header), 0);
  auto body = std::make_unique<CListBodyUI>(this);
  m_pBody = body.get();
  CVerticalLayoutUI::AddAt(std::move(body), 1);
}

CListUI::~CListUI() {
  // Unregisters so the manager keeps no filter pointing at a destroyed list.
  if (m_pFilterManager) m_pFilterManager->RemoveMessageFilter(this);
}

std::string_view CListUI::GetClass() const { return "List"; }

const AttributeTable& CListUI::StaticAttributes() {
  static const AttributeTable table =
      AttributeTable::Derive(CVerticalLayoutUI::StaticAttributes())
          .Add("header", &CListUI::SetHeaderAttr)
          .Add("headerbkimage", &ParsePictureOrEmpty, &CListUI::SetHeaderBkImage)
          .Add("vscrollbar", &ParseBool, &CListUI::SetVScrollAttr)
          .Add("hscrollbar", &ParseBool, &CListUI::SetHScrollAttr)
          .Add("scrollstepsize", &ParseInt, &CListUI::SetScrollStepSize)
          .Add("style", &CListUI::SetStyle)
          .Add("itemfont", &ParseInt, &CListUI::SetItemFont)
          .Add("itemalign", &ParseHorzAlign, &CListUI::SetItemHAlign)
          .Add("itemvalign", &ParseVertAlign, &CListUI::SetItemVAlign)
          .Add("itemendellipsis", &ParseBool, &CListUI::SetItemEndEllipsis)
          .Add("itemtextpadding", &ParseRect, &CListUI::SetItemTextPadding)
          .Add("itemtextcolor", &ParseColor, &CListUI::SetItemTextColor)
          .Add("itembkcolor", &ParseColor, &CListUI::SetItemBkColor)
          .Add("itembkimage", &ParsePictureOrEmpty, &CListUI::SetItemBkImage)
          .Add("itemaltbk", &ParseColor, &CListUI::SetItemAltBkColor)
          .Add("itemselectedtextcolor", &ParseColor, &CListUI::SetSelectedItemTextColor)
          .Add("itemselectedbkcolor", &ParseColor, &CListUI::SetSelectedItemBkColor)
          .Add("itemselectedimage", &ParsePictureOrEmpty, &CListUI::SetSelectedItemImage)
          .Add("itemhottextcolor", &ParseColor, &CListUI::SetHotItemTextColor)
          .Add("itemhotbkcolor", &ParseColor, &CListUI::SetHotItemBkColor)
          .Add("itemhotimage", &ParsePictureOrEmpty, &CListUI::SetHotItemImage)
          .Add("itemdisabledtextcolor", &ParseColor, &CListUI::SetDisabledItemTextColor)
          .Add("itemdisabledbkcolor", &ParseColor, &CListUI::SetDisabledItemBkColor)
          .Add("itemdisabledimage", &ParsePictureOrEmpty, &CListUI::SetDisabledItemImage)
          .Add("itemlinecolor", &ParseColor, &CListUI::SetItemLineColor)
          .Add("itemshowrowline", &ParseBool, &CListUI::SetItemShowRowLine)
          .Add("itemshowcolumnline", &ParseBool, &CListUI::SetItemShowColumnLine);
  return table;
}

const AttributeTable& CListUI::GetAttributeTable() const { return StaticAttributes(); }

void CListUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  // Moving to another manager, or to none, first unregisters from the old one. The block after the
  // base call registers with the new one, and m_pFilterManager prevents registering twice.
  if (m_pFilterManager && m_pFilterManager != manager) {
    m_pFilterManager->RemoveMessageFilter(this);
    m_pFilterManager = nullptr;
  }
  CVerticalLayoutUI::SetManager(manager, parent, init);
  if (manager && m_pFilterManager != manager) {
    manager->AddMessageFilter(this);
    m_pFilterManager = manager;
  }
}

void CListUI::DoInit() {
  CVerticalLayoutUI::DoInit();
  // Applies the style after the base init, when a manager exists. A style set before that was only
  // stored.
  ApplyStyle();
}

// A "style" names a <Default name="..."> of the window holding an attribute list.
void CListUI::SetStyle(std::string name) {
  m_sStyle = std::move(name);
  if (m_pManager) ApplyStyle();
}

void CListUI::ApplyStyle() {
  if (m_sStyle.empty() || !m_pManager) return;
  if (const std::string* list = m_pManager->GetDefaultAttributeList(m_sStyle)) {
    std::string copy = *list;  // applying may add defaults
    ApplyAttributeList(copy);
  }
}

void CListUI::SetHeaderAttr(std::string value) {
  // Any value other than "hidden" allows the header, but it shows only once it has items.
  m_bHeaderHidden = value == "hidden";
  m_pHeader->SetVisible(!m_bHeaderHidden && m_pHeader->GetCount() > 0);
}

void CListUI::SetHeaderBkImage(ImageSpec image) { m_pHeader->SetBkImage(std::move(image)); }

// Each scroll bar attribute keeps the other axis's current setting.
void CListUI::SetVScrollAttr(bool on) { m_pBody->EnableScrollBar(on, m_pBody->IsHScrollEnabled()); }

void CListUI::SetHScrollAttr(bool on) { m_pBody->EnableScrollBar(m_pBody->IsVScrollEnabled(), on); }

void CListUI::SetScrollStepSize(int size) { m_pBody->SetScrollLineSize(size); }

// GetCount counts rows only, so Add appends after the last row.
bool CListUI::Add(std::unique_ptr<CControlUI> control) { return AddAt(std::move(control), GetCount()); }

bool CListUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
  if (!control) return false;
  if (auto* header = dynamic_cast<CListHeaderUI*>(control.get())) {
    // A header from the skin replaces the built-in one, keeping the hidden state.
    int at = CVerticalLayoutUI::GetItemIndex(m_pHeader);
    CVerticalLayoutUI::Remove(m_pHeader);
    header->SetOwnerList(this);
    m_pHeader = header;
    if (m_bHeaderHidden) header->SetVisible(false);
    return CVerticalLayoutUI::AddAt(std::move(control), std::max(0, at));
  }
  if (dynamic_cast<CListHeaderItemUI*>(control.get())) {
    bool ok = m_pHeader->Add(std::move(control));
    // A header item makes the header visible unless the skin hid it.
    m_pHeader->SetVisible(!m_bHeaderHidden);
    return ok;
  }
  auto* row = dynamic_cast<IListItemUI*>(control.get());
  // A non-row control ignores index and is appended to the list itself, after the header and body.
  if (!row) return CVerticalLayoutUI::AddAt(std::move(control), CVerticalLayoutUI::GetCount());
  // Clamps the index: AddAt(row, 99) with 3 rows inserts at 3. A selection at or after the insert
  // point moves down one, e.g. selected 2, insert at 1 gives 3.
  index = std::clamp(index, 0, GetCount());
  row->SetOwner(this);
  if (!m_pBody->AddAt(std::move(control), index)) return false;
  if (m_iCurSel >= index) ++m_iCurSel;
  Reindex(index);
  return true;
}

bool CListUI::Remove(CControlUI* control) {
  // A negative index means the control is not a row. The header and body cannot be removed; other
  // non-row controls are removed from the list itself.
  int index = GetItemIndex(control);
  if (index < 0) {
    if (control == m_pHeader || control == m_pBody) return false;
    return CVerticalLayoutUI::Remove(control);
  }
  if (auto* row = dynamic_cast<IListItemUI*>(control)) {
    // Drops the hot row pointer and the owner link before the body removes the row.
    if (row == m_pHotRow) m_pHotRow = nullptr;
    row->SetOwner(nullptr);
  }
  if (!m_pBody->Remove(control)) return false;
  // Keeps the selection on the same row: with 4 selected, removing 2 gives 3. Removing the
  // selected row clears the selection without sending "itemselect".
  if (m_iCurSel == index)
    m_iCurSel = -1;
  else if (m_iCurSel > index)
    --m_iCurSel;
  Reindex(index);
  return true;
}

void CListUI::RemoveAll() {
  // Clears only the rows; the header and overlays stay.
  m_pHotRow = nullptr;
  m_iCurSel = -1;
  m_pBody->RemoveAll();
}

int CListUI::GetCount() const { return m_pBody->GetCount(); }

CControlUI* CListUI::GetItemAt(int index) const { return m_pBody->GetItemAt(index); }

int CListUI::GetItemIndex(const CControlUI* row) const { return m_pBody->GetItemIndex(row); }

bool CListUI::SetItemIndex(CControlUI* row, int index) {
  int old = GetItemIndex(row);
  // Fails without a change when the control is not a row or the body refuses the move.
  if (old < 0 || !m_pBody->SetItemIndex(row, index)) return false;
  CControlUI* selected = nullptr;
  if (m_iCurSel >= 0) {
    // The selection follows its row.
    if (m_iCurSel == old) selected = row;
  }
  // Renumbers from 0, since a move shifts rows on both sides. If the moved row was selected, the
  // selection follows it; otherwise it becomes the last row that reports itself selected. For
  // example, rows A B C with A selected, moving C to 0 gives C A B and selection 1.
  Reindex(0);
  if (selected) m_iCurSel = GetItemIndex(selected);
  else if (m_iCurSel >= 0) {
    for (int i = 0; i < GetCount(); ++i)
      if (auto* r = dynamic_cast<IListItemUI*>(GetItemAt(i)); r && r->IsSelected()) m_iCurSel = i;
  }
  return true;
}

void CListUI::Reindex(int from) {
  // Non-row children get no index but still take up their position.
  for (int i = std::max(0, from); i < GetCount(); ++i) {
    if (auto* row = dynamic_cast<IListItemUI*>(GetItemAt(i))) row->SetIndex(i);
  }
}

bool CListUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
  // Asking for the current selection again returns true and sends nothing, including -1 when
  // nothing is selected.
  if (index == m_iCurSel) return true;
  int old = m_iCurSel;
  IListItemUI* row = nullptr;
  if (index >= 0) {
    if (index >= GetCount()) return false;
    row = dynamic_cast<IListItemUI*>(GetItemAt(index));
    // Fails, with the old selection kept, for an out-of-range index, a non-row, or a hidden or
    // disabled row.
    if (!row || !row->AsControl()->IsVisible() || !row->AsControl()->IsEnabled()) return false;
  }
  // Unselects the old row only if its index is still in range.
  if (old >= 0 && old < GetCount()) {
    if (auto* previous = dynamic_cast<IListItemUI*>(GetItemAt(old))) previous->SetSelectedState(false);
  }
  m_iCurSel = index;
  if (row) {
    row->SetSelectedState(true);
    if (takeFocus) row->AsControl()->SetFocus();
    EnsureVisible(index);
  }
  // The notification carries the new index in wParam and the old one in lParam. It comes from
  // GetNotifySender, which a subclass can override.
  if (triggerEvent && m_pManager)
    m_pManager->SendNotify(GetNotifySender(), kNotifyItemSelect, static_cast<WPARAM>(index), static_cast<LPARAM>(old));
  return true;
}

void CListUI::EnsureVisible(int index) {
  if (index < 0 || index >= GetCount()) return;
  // Rows span the whole content width: only scroll up or down to one, never back
  // to the left edge of a list scrolled sideways.
  RECT view = m_pBody->GetViewRect(), rc = GetItemAt(index)->GetPos();
  SIZE pos = m_pBody->GetScrollPos();
  // Scrolls by the smallest amount. With the view from 100 to 300, a row from 280 to 340 scrolls
  // down 40, and a row from 60 upward scrolls up 40. A row taller than the view, from 120 to 450,
  // scrolls min(150, 20) = 20 so its top lands at the view's top.
  if (rc.top < view.top)
    pos.cy -= view.top - rc.top;
  else if (rc.bottom > view.bottom)
    pos.cy += std::min(rc.bottom - view.bottom, rc.top - view.top);
  m_pBody->SetScrollPos(pos);
}

void CListUI::OnRowDoubleClick(IListItemUI* row) {
  if (m_pManager) m_pManager->SendNotify(row->AsControl(), kNotifyItemActivate);
}

void CListUI::OnRowEvent(IListItemUI* row, TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      // "itemclick" goes out before the row is selected and focused, and that selection sends
      // "itemselect".
      if (m_pManager) m_pManager->SendNotify(row->AsControl(), kNotifyItemClick);
      // The receiver may have removed the row (it stays alive until the message ends).
      if (row->GetOwner() == this) SelectItem(row->GetIndex(), true);
      return;
    case UIEVENT_DBLCLICK:
      OnRowDoubleClick(row);
      return;
    case UIEVENT_BUTTONUP:
      return;
    case UIEVENT_KEYDOWN:
      // A key on a row is handled by the list's own keyboard code.
      DoEvent(event);
      return;
    default:
      return;
  }
}

void CListUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN && IsEnabled()) {
    int count = GetCount();
    // Returns the first visible, enabled row starting at from and moving in dir, or -1 at either
    // end.
    auto step = [&](int from, int dir) {
      // The next visible, enabled row in a direction.
      for (int i = from; i >= 0 && i < count; i += dir) {
        CControlUI* c = GetItemAt(i);
        if (c->IsVisible() && c->IsEnabled()) return i;
      }
      return -1;
    };
    int target = -1;
    switch (event.chKey) {
      // With no selection, Up tries row 0 and Down starts at row 0. If no usable row is found,
      // target stays -1 and the selection is left as it is.
      case win::VK_UP: target = step(m_iCurSel < 0 ? 0 : m_iCurSel - 1, -1); break;
      case win::VK_DOWN: target = step(m_iCurSel + 1, 1); break;
      case win::VK_HOME: target = step(0, 1); break;
      case win::VK_END: target = step(count - 1, -1); break;
      case win::VK_RETURN:
        // Return activates the selected row as a double click would; with no selection it does
        // nothing.
        if (m_iCurSel >= 0) {
          if (auto* row = dynamic_cast<IListItemUI*>(GetItemAt(m_iCurSel))) OnRowDoubleClick(row);
        }
        return;
      default:
        CVerticalLayoutUI::DoEvent(event);
        return;
    }
    if (target >= 0) SelectItem(target, true);
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CListUI::OnHeaderLaidOut() {
  std::vector<RECT> columns;
  // A hidden header yields no columns, and a hidden column keeps its left edge with zero width.
  if (m_pHeader->IsVisible()) {
    for (int i = 0; i < m_pHeader->GetCount(); ++i) {
      CControlUI* item = m_pHeader->GetItemAt(i);
      RECT rc = item->GetPos();
      if (!item->IsVisible()) rc.right = rc.left;  // a hidden column is empty
      columns.push_back(rc);
    }
  }
  // Compares only left and right edges, so a header relaid with the same columns returns early
  // without relaying the rows.
  bool same = columns.size() == m_info.columns.size() &&
              std::equal(columns.begin(), columns.end(), m_info.columns.begin(), [](const RECT& a, const RECT& b) {
                return a.left == b.left && a.right == b.right;
              });
  if (same) return;
  m_info.columns = std::move(columns);
  // The body follows the header in the same layout pass: have it place the rows again.
  m_pBody->MarkForLayout();
  for (int i = 0; i < GetCount(); ++i) {
    // Every row is told the columns moved.
    if (auto* row = dynamic_cast<IListItemUI*>(GetItemAt(i))) row->ColumnsChanged();
  }
}

int CListUI::ColumnsWidth() const {
  // Without a visible header, the rows need no extra width.
  return m_pHeader->IsVisible() ? m_pHeader->NaturalWidth() : 0;
}

void CListUI::SetPos(RECT rc, bool needInvalidate) {
  CVerticalLayoutUI::SetPos(rc, needInvalidate);
  PlaceOverlays();  // the layout put them where an unscrolled list has them
}

void CListUI::PlaceOverlays() {
  // Puts each float child at its float position, then shifts it left by the body's horizontal
  // offset. For example, an offset of 50 moves an overlay at x 200 to 150; an offset of 0 skips
  // the move.
  const int offset = m_pBody->GetScrollPos().cx;
  for (int i = 0; i < CVerticalLayoutUI::GetCount(); ++i) {
    CControlUI* c = CVerticalLayoutUI::GetItemAt(i);
    if (!c->IsFloat()) continue;
    SetFloatPos(c);
    if (offset != 0) c->Move(SIZE{-offset, 0}, false);
  }
}

void CListUI::SyncHeaderScroll() {
  // When the header's SetScrollOffset returns false, nothing else is moved or relaid.
  if (!m_pHeader->SetScrollOffset(m_pBody->GetScrollPos().cx)) return;
  PlaceOverlays();
  if (!m_pHeader->IsVisible()) return;
  // Laid out at once, header then rows: this may run inside a layout pass, which
  // would drop a mark left for the next one.
  m_pHeader->SetPos(m_pHeader->GetPos(), false);
  m_pBody->MarkForLayout();
  m_pBody->SetPos(m_pBody->GetPos(), false);
  Invalidate();
}

void CListUI::SetHotRow(IListItemUI* row) {
  // Setting the same row again does nothing; otherwise the old row loses its hot look before the
  // new one gets it.
  if (row == m_pHotRow) return;
  if (m_pHotRow) m_pHotRow->SetHotRow(false);
  m_pHotRow = row;
  if (row) row->SetHotRow(true);
}

LRESULT CListUI::MessageHandler(UINT uMsg, WPARAM, LPARAM lParam, bool&) {
  if (uMsg == win::WM_MOUSEMOVE) {
    // The point comes from the message's lParam. A hidden or disabled list, or a disabled row,
    // leaves no hot row. The handler returns 0 and leaves handled unchanged.
    POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    IListItemUI* row = IsVisible() && IsEnabled() ? m_pBody->RowAt(pt) : nullptr;
    if (row && !row->AsControl()->IsEnabled()) row = nullptr;
    SetHotRow(row);
  } else if (uMsg == win::WM_MOUSELEAVE) {
    SetHotRow(nullptr);
  }
  return 0;
}

void CListUI::RefreshRows() { Invalidate(); }

// Each generated setter stores its value in m_info and only repaints: rows read their looks from
// m_info when drawn, with no relayout.
#define DUI_LIST_INFO_SETTER(fn, type, field) \
  void CListUI::fn(type value) {              \
    m_info.field = std::move(value);          \
    RefreshRows();                            \
  }
DUI_LIST_INFO_SETTER(SetItemFont, int, font)
DUI_LIST_INFO_SETTER(SetItemTextPadding, RECT, textPadding)
DUI_LIST_INFO_SETTER(SetItemTextColor, Color, textColor)
DUI_LIST_INFO_SETTER(SetItemBkColor, Color, bkColor)
DUI_LIST_INFO_SETTER(SetItemBkImage, ImageSpec, bkImage)
DUI_LIST_INFO_SETTER(SetItemAltBkColor, Color, altBkColor)
DUI_LIST_INFO_SETTER(SetSelectedItemTextColor, Color, selectedTextColor)
DUI_LIST_INFO_SETTER(SetSelectedItemBkColor, Color, selectedBkColor)
DUI_LIST_INFO_SETTER(SetSelectedItemImage, ImageSpec, selectedImage)
DUI_LIST_INFO_SETTER(SetHotItemTextColor, Color, hotTextColor)
DUI_LIST_INFO_SETTER(SetHotItemBkColor, Color, hotBkColor)
DUI_LIST_INFO_SETTER(SetHotItemImage, ImageSpec, hotImage)
DUI_LIST_INFO_SETTER(SetDisabledItemTextColor, Color, disabledTextColor)
DUI_LIST_INFO_SETTER(SetDisabledItemBkColor, Color, disabledBkColor)
DUI_LIST_INFO_SETTER(SetDisabledItemImage, ImageSpec, disabledImage)
DUI_LIST_INFO_SETTER(SetItemLineColor, Color, lineColor)
DUI_LIST_INFO_SETTER(SetItemShowRowLine, bool, showRowLine)
DUI_LIST_INFO_SETTER(SetItemShowColumnLine, bool, showColumnLine)
#undef DUI_LIST_INFO_SETTER

void CListUI::SetItemHAlign(unsigned align) {
  // Replaces only the bits in the alignment mask, so other style bits, such as DT_END_ELLIPSIS,
  // stay as they were.
  m_info.textStyle = (m_info.textStyle & ~kHorzAlignMask) | (align & kHorzAlignMask);
  RefreshRows();
}

void CListUI::SetItemVAlign(unsigned align) {
  m_info.textStyle = (m_info.textStyle & ~kVertAlignMask) | (align & kVertAlignMask);
  RefreshRows();
}

void CListUI::SetItemEndEllipsis(bool on) {
  // Toggles only the ellipsis bit and leaves the alignment bits as they are.
  m_info.textStyle = on ? (m_info.textStyle | DT_END_ELLIPSIS) : (m_info.textStyle & ~DT_END_ELLIPSIS);
  RefreshRows();
}

}  // namespace dui
