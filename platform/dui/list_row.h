// The row state every kind of list row keeps (owner, index, selected, hot) and the way
// a row selects through its owner, on top of the control class the row is built as.
#pragma once

#include "dui/list_info.h"

namespace dui {

// Base is the control class of the row (a plain control, a horizontal layout). Used on
// the UI thread only.
template <class Base>
class CListRowUI : public Base, public IListItemUI {
 public:
  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int index) override { m_iIndex = index; }
  IListOwnerUI* GetOwner() const override { return m_pOwner; }
  void SetOwner(IListOwnerUI* owner) override { m_pOwner = owner; }
  bool IsSelected() const override { return m_bSelected; }

  // Without an owner the row only changes its own state. Deselecting the owner's
  // current row clears the owner's selection; deselecting any other row touches only
  // the row.
  bool Select(bool select = true, bool triggerEvent = true) override {
    if (!m_pOwner) {
      SetSelectedState(select);
      return true;
    }
    if (!select) {
      if (m_pOwner->GetCurSel() == m_iIndex) return m_pOwner->SelectItem(-1, false, triggerEvent);
      SetSelectedState(false);
      return true;
    }
    return m_pOwner->SelectItem(m_iIndex, false, triggerEvent);
  }

  void SetSelectedState(bool selected) override {
    if (m_bSelected == selected) return;
    m_bSelected = selected;
    this->Invalidate();
  }

  bool IsHotRow() const override { return m_bHotRow; }
  void SetHotRow(bool hot) override {
    if (m_bHotRow == hot) return;
    m_bHotRow = hot;
    this->Invalidate();
  }

  void ColumnsChanged() override { this->NeedUpdate(); }
  CControlUI* AsControl() override { return this; }

  // Presses, double clicks and keys on an enabled row, or passed up by labels inside
  // it, go to its owner, which selects the row and sends the notifications; buttons
  // and edits inside a row take their own.
  void DoEvent(TEventUI& event) override {
    if (m_pOwner && this->IsEnabled()) {
      switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
        case UIEVENT_BUTTONUP:
        case UIEVENT_KEYDOWN:
          m_pOwner->OnRowEvent(this, event);
          return;
        default:
          break;
      }
    }
    Base::DoEvent(event);
  }

  // With an owner the row paints with the list's looks for its state; alone it paints
  // as its control class does.
  void PaintBkColor(cairo_t* cr) override {
    if (!m_pOwner) {
      Base::PaintBkColor(cr);
      return;
    }
    PaintListRowBackground(cr, this->m_rcItem, m_pOwner->GetListInfo(), m_iIndex, m_bSelected, IsPaintedHot(),
                           this->IsEnabled(), this->m_dwBackColor);
  }

 protected:
  // The owner's hot row, or the row itself under the mouse.
  bool IsPaintedHot() const { return m_bHotRow || (this->m_uButtonState & UISTATE_HOT); }

  // The skin's "selected" attribute: state only, the owner is not told.
  void SetSelectedAttr(bool selected) { SetSelectedState(selected); }

  IListOwnerUI* m_pOwner = nullptr;
  int m_iIndex = -1;
  bool m_bSelected = false;
  bool m_bHotRow = false;
};

}  // namespace dui
