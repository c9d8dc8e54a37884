// The drop-down shows copies of the items' texts: the items themselves stay children
// of the combo, so indexes and lookups never change while the list is open.
#include "dui/combo.h"

#include <algorithm>

#include "dui/list_element.h"
#include "dui/paint_manager.h"
#include "dui/render.h"
#include "dui/vertical_layout.h"
#include "dui/window_impl_base.h"
#include "win/window.h"

namespace dui {

// The drop-down window. Used on the UI thread only; deletes itself when destroyed.
class CComboWnd : public WindowImplBase {
 public:
  // The owner is a raw pointer. The combo clears it through Detach before it destroys the window,
  // so later callbacks such as OnFinalMessage skip the owner instead of reaching a combo that is
  // being destroyed.
  explicit CComboWnd(CComboUI* owner) : m_pOwner(owner) {}
  void Detach() { m_pOwner = nullptr; }
  // Called by SelectItem while the list is open, so the row copies show the combo's new selection
  // without the window being rebuilt.
  void SyncSelection();

 protected:
  std::string GetWindowClassName() const override { return "comboWndClass"; }
  win::WindowType GetWindowType() const override { return win::WindowType::DropdownMenu; }
  // The skin is an inline markup string. InitWindow looks up the layout named "drop" in it, so
  // that name and this string must stay in step.
  std::string GetSkinFile() override {
    return "<Window><VerticalLayout name=\"drop\" vscrollbar=\"true\" bordersize=\"1\" "
           "bordercolor=\"#FFE5E5E5\"/></Window>";
  }
  void InitWindow() override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  // Runs after the native window is gone. The owner is told first so its m_pWindow becomes null
  // and it repaints, and then the object deletes itself, so nothing may use this object after the
  // window is destroyed.
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    if (m_pOwner) m_pOwner->OnDropDownGone();
    delete this;
  }

 private:
  CComboUI* m_pOwner;
  CVerticalLayoutUI* m_pDrop = nullptr;
};

void CComboWnd::InitWindow() {
  // The result is null if the skin has no "drop" control or if that control has another class;
  // then no rows are built and SyncSelection does nothing.
  m_pDrop = dynamic_cast<CVerticalLayoutUI*>(m_pm.FindControl("drop"));
  if (!m_pDrop || !m_pOwner) return;
  m_pDrop->SetBkColor(m_pOwner->GetDropBoxBkColor());
  // One copy per item, in index order, so row i of the list matches item i of the combo. Hidden
  // and disabled items get copies too, which keeps the positions aligned.
  for (int i = 0; i < m_pOwner->GetCount(); ++i) {
    CControlUI* item = m_pOwner->GetItemAt(i);
    auto copy = std::make_unique<CListLabelElementUI>();
    copy->SetText(m_pOwner->GetItemText(i));
    // Uses the same 28-pixel fallback as OpenDropDown, so the window height it computed matches
    // the rows built here.
    copy->SetFixedHeight(item->GetFixedHeight() > 0 ? item->GetFixedHeight() : 28);
    copy->SetEnabled(item->IsEnabled());
    copy->SetVisible(item->IsVisible());
    // The copies report to the combo, not to this window. A press on a copy reaches
    // CComboUI::OnRowEvent with the copy's index, and that index names the real item.
    copy->SetOwner(m_pOwner);
    copy->SetIndex(i);
    copy->SetSelectedState(i == m_pOwner->GetCurSel());
    m_pDrop->Add(std::move(copy));
  }
}

// Matches rows to items by position, which holds because InitWindow is the only code that adds to
// the drop layout and it adds in index order.
void CComboWnd::SyncSelection() {
  if (!m_pDrop || !m_pOwner) return;
  for (int i = 0; i < m_pDrop->GetCount(); ++i)
    if (auto* row = dynamic_cast<CListLabelElementUI*>(m_pDrop->GetItemAt(i)))
      row->SetSelectedState(i == m_pOwner->GetCurSel());
}

LRESULT CComboWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // ClosePopupOn takes the messages that end the pop-up and returns true for them; every other
  // message goes to the base window handling.
  if (ClosePopupOn(uMsg, wParam)) return 0;
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

// ---- CComboUI ------------------------------------------------------------------------

CComboUI::CComboUI() {
  // The right padding of 24 keeps the text clear of the chevron, which PaintStatusImage draws
  // between 16 and 8 pixels from the right edge.
  m_uTextStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  m_rcTextPadding = RECT{8, 0, 24, 0};
  // m_info holds the looks of the rows in the drop-down list, not of the combo's own text, which
  // uses m_rcTextPadding and m_uTextStyle.
  m_info.textPadding = RECT{8, 0, 8, 0};
  m_info.hotBkColor = 0xFFFFF3ED;
  m_info.selectedBkColor = 0xFFFF854D;
  m_info.selectedTextColor = 0xFFFFFFFF;
  m_bClickable = true;
}

CComboUI::~CComboUI() {
  // Detach comes first, so the OnFinalMessage that DestroyWindow triggers does not call back into
  // this combo while it is being destroyed.
  if (m_pWindow) {
    m_pWindow->Detach();
    win::DestroyWindow(m_pWindow->GetHWND());
  }
}

std::string_view CComboUI::GetClass() const { return "Combo"; }

const AttributeTable& CComboUI::StaticAttributes() {
  // Derived from the container's table, so the container's attributes, such as inset and the
  // scroll-bar switches, are still accepted on a combo.
  static const AttributeTable table = AttributeTable::Derive(CContainerUI::StaticAttributes())
                                          .Add("dropboxsize", &ParseSize, &CComboUI::SetDropBoxSize)
                                          .Add("dropboxbkcolor", &ParseColor, &CComboUI::SetDropBoxBkColor)
                                          .Add("normalimage", &ParsePictureOrEmpty, &CComboUI::SetNormalImage)
                                          .Add("hotimage", &ParsePictureOrEmpty, &CComboUI::SetHotImage)
                                          .Add("pushedimage", &ParsePictureOrEmpty, &CComboUI::SetPushedImage)
                                          .Add("disabledimage", &ParsePictureOrEmpty, &CComboUI::SetDisabledImage)
                                          .Add("arrowcolor", &ParseColor, &CComboUI::SetArrowColor)
                                          .Add("itemfont", &ParseInt, &CComboUI::SetItemFont)
                                          .Add("itemalign", &ParseHorzAlign, &CComboUI::SetItemHAlign)
                                          .Add("itemtextpadding", &ParseRect, &CComboUI::SetItemTextPadding)
                                          .Add("itemtextcolor", &ParseColor, &CComboUI::SetItemTextColor)
                                          .Add("itembkcolor", &ParseColor, &CComboUI::SetItemBkColor)
                                          .Add("itemselectedtextcolor", &ParseColor, &CComboUI::SetSelectedItemTextColor)
                                          .Add("itemselectedbkcolor", &ParseColor, &CComboUI::SetSelectedItemBkColor)
                                          .Add("itemhottextcolor", &ParseColor, &CComboUI::SetHotItemTextColor)
                                          .Add("itemhotbkcolor", &ParseColor, &CComboUI::SetHotItemBkColor);
  return table;
}

const AttributeTable& CComboUI::GetAttributeTable() const { return StaticAttributes(); }

// Each setter made by this macro stores the value and repaints. None of them asks for a new
// layout, because they only change looks.
#define DUI_COMBO_SETTER(fn, type, member) \
  void CComboUI::fn(type value) {          \
    member = std::move(value);             \
    Invalidate();                          \
  }
DUI_COMBO_SETTER(SetNormalImage, ImageSpec, m_normalImage)
DUI_COMBO_SETTER(SetHotImage, ImageSpec, m_hotImage)
DUI_COMBO_SETTER(SetPushedImage, ImageSpec, m_pushedImage)
DUI_COMBO_SETTER(SetDisabledImage, ImageSpec, m_disabledImage)
DUI_COMBO_SETTER(SetArrowColor, Color, m_dwArrowColor)
DUI_COMBO_SETTER(SetItemFont, int, m_info.font)
DUI_COMBO_SETTER(SetItemTextPadding, RECT, m_info.textPadding)
DUI_COMBO_SETTER(SetItemTextColor, Color, m_info.textColor)
DUI_COMBO_SETTER(SetItemBkColor, Color, m_info.bkColor)
DUI_COMBO_SETTER(SetSelectedItemTextColor, Color, m_info.selectedTextColor)
DUI_COMBO_SETTER(SetSelectedItemBkColor, Color, m_info.selectedBkColor)
DUI_COMBO_SETTER(SetHotItemTextColor, Color, m_info.hotTextColor)
DUI_COMBO_SETTER(SetHotItemBkColor, Color, m_info.hotBkColor)
#undef DUI_COMBO_SETTER

void CComboUI::SetItemHAlign(unsigned align) {
  // Only the bits inside kHorzAlignMask are replaced. Any vertical or other style bits already in
  // textStyle are kept, and any bits of align outside the mask are dropped.
  m_info.textStyle = (m_info.textStyle & ~kHorzAlignMask) | (align & kHorzAlignMask);
}

bool CComboUI::Add(std::unique_ptr<CControlUI> control) { return AddAt(std::move(control), GetCount()); }

bool CComboUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
  // Anything that is not a row is refused. Because the unique_ptr is taken by value, the refused
  // control is destroyed on return.
  auto* row = dynamic_cast<IListItemUI*>(control.get());
  if (!row) return false;  // only rows are items of a combo
  // An out-of-range index is clamped rather than refused: -5 inserts at the front, and 99 in a
  // three-item combo appends at index 3.
  index = std::clamp(index, 0, GetCount());
  row->SetOwner(this);
  // The row's own selected flag is read here so that a row added already selected becomes the
  // combo's selection further down.
  bool selected = row->IsSelected();
  if (!CContainerUI::AddAt(std::move(control), index)) return false;
  // Insertion moves later items up by one position. With the selection at 2 and an insertion at 1
  // or 2, the selection becomes 3, so it still names the same item.
  if (m_iCurSel >= index) ++m_iCurSel;
  Reindex();
  // Takes over the row's selection quietly, with no focus change and no "itemselect", and clears
  // the selected state of the previously selected row.
  if (selected) SelectItem(index, false, false);
  Invalidate();
  return true;
}

bool CComboUI::Remove(CControlUI* control) {
  // Looked up first, because the index is what adjusts m_iCurSel once the item is gone.
  int index = GetItemIndex(control);
  if (index < 0) return false;
  if (!CContainerUI::Remove(control)) return false;
  // Removing the selected item leaves nothing selected. Removing an earlier item moves the
  // selection back by one: a selection of 4 with item 1 removed becomes 3.
  if (m_iCurSel == index) m_iCurSel = -1;
  else if (m_iCurSel > index) --m_iCurSel;
  Reindex();
  Invalidate();
  return true;
}

void CComboUI::RemoveAll() {
  // The open list shows copies of items that are about to go, so it is asked to close. The close
  // is only posted, so the window may outlive this call briefly.
  CloseDropDown();
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
  Invalidate();
}

// Each row carries its own index, and OnRowEvent uses that index, so after any insert or removal
// every row is renumbered to match its position.
void CComboUI::Reindex() {
  for (int i = 0; i < GetCount(); ++i)
    if (auto* row = dynamic_cast<IListItemUI*>(GetItemAt(i))) row->SetIndex(i);
}

std::string CComboUI::GetItemText(int index) const {
  // GetItemAt returns null for any out-of-range index, so -1 (nothing selected) gives an empty
  // string.
  CControlUI* item = GetItemAt(index);
  return item ? item->GetText() : std::string();
}

bool CComboUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
  // Choosing the current item again is not a change. No notification is sent and only the list
  // closes. This also covers -1 when nothing is selected.
  if (index == m_iCurSel) {
    CloseDropDown();
    return true;
  }
  int old = m_iCurSel;
  if (index >= 0) {
    CControlUI* item = GetItemAt(index);
    // A missing or disabled target is refused and the call returns false. Nothing changes, and the
    // list stays open.
    if (!item || !item->IsEnabled()) return false;
  }
  // The old row is cleared before m_iCurSel moves, so at most one item is marked selected at a
  // time.
  if (old >= 0)
    if (auto* row = dynamic_cast<IListItemUI*>(GetItemAt(old))) row->SetSelectedState(false);
  m_iCurSel = index;
  if (index >= 0)
    if (auto* row = dynamic_cast<IListItemUI*>(GetItemAt(index))) row->SetSelectedState(true);
  // The row copies in the open list are separate objects from the items, so they have to be marked
  // again here.
  if (m_pWindow) m_pWindow->SyncSelection();
  if (takeFocus) SetFocus();
  Invalidate();
  // CloseDropDown only posts WM_CLOSE, so the notification below is sent while the drop-down
  // window still exists.
  CloseDropDown();
  // wParam is the new index and lParam the old one. -1 on either side means no selection, for
  // example lParam is -1 for the first selection.
  if (triggerEvent && m_pManager)
    m_pManager->SendNotify(this, kNotifyItemSelect, static_cast<WPARAM>(index), static_cast<LPARAM>(old));
  return true;
}

void CComboUI::OnRowEvent(IListItemUI* row, TEventUI& event) {
  // The selection is made on the press, not on the release.
  if (event.Type == UIEVENT_BUTTONDOWN) SelectItem(row->GetIndex());
}

win::HWND CComboUI::GetDropDownWindow() const { return m_pWindow ? m_pWindow->GetHWND() : nullptr; }

bool CComboUI::OpenDropDown() {
  // Returns false when the list is already open, when there is no host window, or when the combo
  // is disabled.
  if (m_pWindow || !m_pManager || !m_pManager->GetPaintWindow() || !IsEnabled()) return false;
  int height = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    // Only visible items add height, because the copies of hidden items are hidden too. A row
    // without a fixed height counts as 28.
    if (item->IsVisible()) height += item->GetFixedHeight() > 0 ? item->GetFixedHeight() : 28;
  }
  // Adds 2 pixels, matching the skin's bordersize of 1 on each side. The result is capped at the
  // drop-box height (or 150 when that is unset) and never falls below 2. Three 28-pixel rows give
  // 86; ten give 282, which is capped at 150.
  height = std::max(2, std::min(height + 2, m_szDropBox.cy > 0 ? m_szDropBox.cy : 150));
  // A drop-box width of zero or less means the list is as wide as the combo.
  int width = m_szDropBox.cx > 0 ? m_szDropBox.cx : GetWidth();
  // The list's top-left corner is the combo's bottom-left corner, converted to screen coordinates
  // by the next call.
  POINT pt{m_rcItem.left, m_rcItem.bottom};
  win::ClientToScreen(m_pManager->GetPaintWindow(), &pt);
  // A combo near the bottom of the screen (a player's control bar) opens upwards.
  RECT area{};
  // The list flips upwards only when it would pass the work area's bottom and there is enough room
  // above. Example: combo top 960, bottom 990, height 150, work-area bottom 1040: 990+150 passes
  // 1040, so the list spans 810 to 960.
  if (win::GetWorkArea(m_pManager->GetPaintWindow(), &area) && pt.y + height > area.bottom) {
    POINT top{m_rcItem.left, m_rcItem.top};
    win::ClientToScreen(m_pManager->GetPaintWindow(), &top);
    if (top.y - height >= area.top) pt.y = top.y - height;
  }
  auto* wnd = new CComboWnd(this);
  // Stored before Create, so IsDropDownOpen is already true while the new window initialises.
  m_pWindow = wnd;
  if (!wnd->Create(m_pManager->GetPaintWindow(), "", win::WS_POPUP, win::WS_EX_TOOLWINDOW, pt.x, pt.y, width, height)) {
    m_pWindow = nullptr;  // a failed window already deleted itself
    return false;
  }
  win::MoveWindow(wnd->GetHWND(), pt.x, pt.y, width, height, true);
  wnd->ShowWindow(true, true);
  // Repaints so the chevron flips and the pushed image is chosen while the list is open.
  Invalidate();
  return true;
}

void CComboUI::CloseDropDown() {
  // Posted: the list may be closing from inside one of its own events.
  if (m_pWindow) m_pWindow->PostMessage(win::WM_CLOSE);
}

SIZE CComboUI::LayoutChildren(RECT) {
  // Items live in the drop-down only; in the combo they take no room.
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetPos(RECT{m_rcItem.left, m_rcItem.top, m_rcItem.left, m_rcItem.top}, false);
  return SIZE{};
}

CControlUI* CComboUI::FindControlAt(POINT pt) {
  // Every hit inside the combo's rectangle lands on the combo itself, so the zero-size items are
  // never returned as hit targets.
  if (!IsVisible() || !m_bMouseEnabled || !PtInRect(m_rcItem, pt)) return nullptr;
  return this;
}

void CComboUI::DoEvent(TEventUI& event) {
  if (!IsEnabled()) {
    // A disabled combo neither opens nor changes its selection. Every event goes to the
    // container's handling.
    CContainerUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      // A press toggles the list: it closes an open list, or opens a closed one.
      if (IsDropDownOpen()) CloseDropDown();
      else OpenDropDown();
      // The press then goes to CControlUI for its own state handling, skipping the container's
      // handling.
      CControlUI::DoEvent(event);
      return;
    case UIEVENT_BUTTONUP:
      // No "click": opening the list is the answer to the press.
      m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      Invalidate();
      return;
    case UIEVENT_KEYDOWN:
      if (event.chKey == win::VK_DOWN || event.chKey == win::VK_UP) {
        int dir = event.chKey == win::VK_DOWN ? 1 : -1;
        // Steps from the current selection in the key's direction, skipping disabled items and
        // stopping at either end without wrapping. With nothing selected (-1), Down starts at 0,
        // while Up starts at -2 and does nothing.
        for (int i = m_iCurSel + dir; i >= 0 && i < GetCount(); i += dir) {
          if (GetItemAt(i)->IsEnabled()) {
            SelectItem(i);
            break;
          }
        }
        return;
      }
      break;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      // Hover changes go straight to CControlUI, so the hot state that PaintStatusImage reads is
      // kept up to date.
      CControlUI::DoEvent(event);
      return;
    default:
      break;
  }
  // Everything else, including keys other than Up and Down and the wheel, reaches the container's
  // handling.
  CContainerUI::DoEvent(event);
}

// Paints only the combo's own layers through CControlUI. The container's clipping and child
// painting are skipped, so the zero-size items are never drawn.
void CComboUI::DoPaint(cairo_t* cr, const RECT& rcPaint) { CControlUI::DoPaint(cr, rcPaint); }

void CComboUI::PaintStatusImage(cairo_t* cr) {
  // Images are chosen in this order: disabled, then pushed (also while the list is open), then
  // hot, then normal. Each step applies only when that image is set, and otherwise the next one is
  // tried.
  const ImageSpec* image = &m_normalImage;
  if (!IsEnabled() && !m_disabledImage.IsEmpty()) image = &m_disabledImage;
  else if ((IsDropDownOpen() || (m_uButtonState & UISTATE_PUSHED)) && !m_pushedImage.IsEmpty()) image = &m_pushedImage;
  else if ((m_uButtonState & UISTATE_HOT) && !m_hotImage.IsEmpty()) image = &m_hotImage;
  if (!image->IsEmpty()) {
    DrawImage(cr, *image);
    return;
  }
  // Without pictures: a drawn chevron at the right end.
  double cx = m_rcItem.right - 12.0, cy = (m_rcItem.top + m_rcItem.bottom) / 2.0;
  cairo_save(cr);
  cairo_new_path(cr);
  // The point is up while the list is open and down while it is closed.
  if (IsDropDownOpen()) {
    cairo_move_to(cr, cx - 4, cy + 2);
    cairo_line_to(cr, cx, cy - 2);
    cairo_line_to(cr, cx + 4, cy + 2);
  } else {
    cairo_move_to(cr, cx - 4, cy - 2);
    cairo_line_to(cr, cx, cy + 2);
    cairo_line_to(cr, cx + 4, cy - 2);
  }
  // While the combo is hot or its list is open, a fixed highlight colour replaces m_dwArrowColor.
  SetSourceColor(cr, (m_uButtonState & UISTATE_HOT) || IsDropDownOpen() ? 0xFFFF854D : m_dwArrowColor);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CComboUI::PaintText(cairo_t* cr) {
  std::string text = GetItemText(m_iCurSel);
  // Nothing is drawn when nothing is selected or when the selected item's text is empty.
  if (text.empty()) return;
  // Uses the control's own colour if it is set, then the manager's default, then a fixed fallback.
  // The disabled colour follows the same chain.
  Color color = IsEnabled() ? (m_dwTextColor ? m_dwTextColor : (m_pManager ? m_pManager->GetDefaultTextColor() : 0xFF000000))
                            : (m_dwDisabledTextColor ? m_dwDisabledTextColor
                                                     : (m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA));
  RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  // A static object, so the reference passed to DrawText stays valid when there is no manager.
  static const FontInfo fallback;
  DrawText(cr, rc, text, color, m_pManager ? m_pManager->GetFont(m_iFont) : fallback, m_uTextStyle);
}

}  // namespace dui
