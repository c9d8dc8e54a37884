// CListUI: a list of rows under an optional header. Rows (CListLabelElementUI,
// CListContainerElementUI, tree nodes) live in a scrolling body; other controls added
// to the list (float overlays) sit on the list itself. Selecting a row sends
// "itemselect" (wParam new index, lParam old); a press on a row sends "itemclick",
// a double click or Return "itemactivate". The item* attributes style every row.
#pragma once

#include <memory>
#include <string>

#include "dui/list_element.h"
#include "dui/list_header.h"
#include "dui/list_info.h"
#include "dui/notify.h"
#include "dui/vertical_layout.h"

namespace dui {

class CListUI;

// The scrolling part of a list that holds the rows. Used on the UI thread only.
class CListBodyUI : public CVerticalLayoutUI {
 public:
  explicit CListBodyUI(CListUI* owner) : m_pOwnerList(owner) {}
  std::string_view GetClass() const override;
  CListUI* GetOwnerList() const { return m_pOwnerList; }
  void MarkForLayout() { m_bUpdateNeeded = true; }
  // The visible row under a client point, or null.
  IListItemUI* RowAt(POINT pt) const;
  // The area rows show in (inset and scroll bars removed).
  RECT GetViewRect() const { return GetInnerRect(); }
  // With "hscrollbar" the rows are as wide as the header's columns need, and a
  // horizontal scroll moves the header with the rows.
  void SetScrollPos(SIZE pos) override;
  void SetPos(RECT rc, bool needInvalidate = true) override;

 protected:
  SIZE LayoutChildren(RECT rc) override;

 private:
  CListUI* m_pOwnerList;
};

// Used on the UI thread only.
class CListUI : public CVerticalLayoutUI, public IListOwnerUI, public IMessageFilterUI {
 public:
  CListUI();
  ~CListUI() override;
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  CListHeaderUI* GetHeader() const { return m_pHeader; }
  CListBodyUI* GetList() const { return m_pBody; }

  // Rows. Add/AddAt take rows into the body, a ListHeader replaces the header, a
  // ListHeaderItem joins the header, anything else is placed on the list itself.
  bool Add(std::unique_ptr<CControlUI> control) override;
  bool AddAt(std::unique_ptr<CControlUI> control, int index) override;
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;
  int GetCount() const;  // rows
  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(const CControlUI* row) const;
  bool SetItemIndex(CControlUI* row, int index);

  // IListOwnerUI
  const TListInfoUI& GetListInfo() const override { return m_info; }
  int GetCurSel() const override { return m_iCurSel; }
  // Selecting the current row again does nothing. A hidden or disabled row cannot be
  // selected (false). -1 clears the selection.
  bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) override;
  void OnRowEvent(IListItemUI* row, TEventUI& event) override;
  CControlUI* GetNotifySender() override { return this; }

  void EnsureVisible(int index);
  void SetScrollStepSize(int size);

  // Item looks.
  void SetItemFont(int font);
  void SetItemHAlign(unsigned align);
  void SetItemVAlign(unsigned align);
  void SetItemEndEllipsis(bool on);
  void SetItemTextPadding(RECT rc);
  void SetItemTextColor(Color c);
  void SetItemBkColor(Color c);
  void SetItemBkImage(ImageSpec image);
  void SetItemAltBkColor(Color c);
  void SetSelectedItemTextColor(Color c);
  void SetSelectedItemBkColor(Color c);
  void SetSelectedItemImage(ImageSpec image);
  void SetHotItemTextColor(Color c);
  void SetHotItemBkColor(Color c);
  void SetHotItemImage(ImageSpec image);
  void SetDisabledItemTextColor(Color c);
  void SetDisabledItemBkColor(Color c);
  void SetDisabledItemImage(ImageSpec image);
  // An alpha byte of 0 means an RGB value: the line paints opaque.
  void SetItemLineColor(Color c);
  void SetItemShowRowLine(bool on);
  void SetItemShowColumnLine(bool on);

  // Called by the header after it placed its items.
  void OnHeaderLaidOut();
  // The width rows need for the header's columns (0 without a visible header).
  int ColumnsWidth() const;
  // Puts the header, and the overlays floating over the list, at the body's
  // horizontal scroll position.
  void SyncHeaderScroll();
  void SetPos(RECT rc, bool needInvalidate = true) override;

  // IMessageFilterUI: follows the mouse to keep the row under it hot.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;

  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  void DoInit() override;
  void DoEvent(TEventUI& event) override;

 protected:
  // Sends "itemactivate" (the tree sends its own double-click notification instead).
  virtual void OnRowDoubleClick(IListItemUI* row);
  void Reindex(int from);
  void SetHotRow(IListItemUI* row);

  TListInfoUI m_info;
  int m_iCurSel = -1;

 private:
  void SetHeaderAttr(std::string value);
  void SetStyle(std::string name);
  void ApplyStyle();
  void SetVScrollAttr(bool on);
  void SetHScrollAttr(bool on);
  void SetHeaderBkImage(ImageSpec image);
  void RefreshRows();
  // Floating children of the list (a column title or a line laid over the header)
  // move sideways with the header they annotate.
  void PlaceOverlays();

  CListHeaderUI* m_pHeader = nullptr;  // owned through the children
  CListBodyUI* m_pBody = nullptr;      // owned through the children
  IListItemUI* m_pHotRow = nullptr;
  CPaintManagerUI* m_pFilterManager = nullptr;
  std::string m_sStyle;
  bool m_bHeaderHidden = false;
};

}  // namespace dui
