// The rows of a list: CListLabelElementUI (one text, painted with the list's item
// looks) and CListContainerElementUI (a row of child controls placed in the header's
// columns). A press on the row itself sends "itemclick" and selects it; a double click
// sends "itemactivate" (the tree sends "treeitemdbclick").
#pragma once

#include "dui/horizontal_layout.h"
#include "dui/list_info.h"

namespace dui {

// Used on the UI thread only.
class CListLabelElementUI : public CControlUI, public IListItemUI {
 public:
  CListLabelElementUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int index) override { m_iIndex = index; }
  IListOwnerUI* GetOwner() const override { return m_pOwner; }
  void SetOwner(IListOwnerUI* owner) override { m_pOwner = owner; }
  bool IsSelected() const override { return m_bSelected; }
  bool Select(bool select = true, bool triggerEvent = true) override;
  void SetSelectedState(bool selected) override;
  bool IsHotRow() const override { return m_bHotRow; }
  void SetHotRow(bool hot) override;
  void ColumnsChanged() override { NeedUpdate(); }
  CControlUI* AsControl() override { return this; }

  SIZE EstimateSize(SIZE available) override;
  void DoEvent(TEventUI& event) override;
  void PaintBkColor(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;

 private:
  void SetSelectedAttr(bool selected) { SetSelectedState(selected); }

  IListOwnerUI* m_pOwner = nullptr;
  int m_iIndex = -1;
  bool m_bSelected = false;
  bool m_bHotRow = false;
};

// Used on the UI thread only.
class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
 public:
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int index) override { m_iIndex = index; }
  IListOwnerUI* GetOwner() const override { return m_pOwner; }
  void SetOwner(IListOwnerUI* owner) override { m_pOwner = owner; }
  bool IsSelected() const override { return m_bSelected; }
  bool Select(bool select = true, bool triggerEvent = true) override;
  void SetSelectedState(bool selected) override;
  bool IsHotRow() const override { return m_bHotRow; }
  void SetHotRow(bool hot) override;
  void ColumnsChanged() override { NeedUpdate(); }
  CControlUI* AsControl() override { return this; }

  void DoEvent(TEventUI& event) override;
  void PaintBkColor(cairo_t* cr) override;

 protected:
  // With a header, child i takes column i's horizontal extent; without, the row is
  // an ordinary horizontal layout.
  SIZE LayoutChildren(RECT rc) override;

 private:
  void SetSelectedAttr(bool selected) { SetSelectedState(selected); }

  IListOwnerUI* m_pOwner = nullptr;
  int m_iIndex = -1;
  bool m_bSelected = false;
  bool m_bHotRow = false;
};

}  // namespace dui
