// CComboUI: shows the selected item's text; a click opens a drop-down list of the
// items in a pop-up window under the control. Choosing an item (click, or Up/Down on
// the closed combo) sends "itemselect" (wParam new index, lParam old) and closes the
// list; Escape, or the pop-up losing the focus, closes it unchanged. Items are rows
// (usually ListLabelElement) added as the combo's children.
#pragma once

#include <memory>

#include "dui/button.h"
#include "dui/container.h"
#include "dui/list_info.h"

namespace dui {

class CComboWnd;

// Used on the UI thread only.
class CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
  ~CComboUI() override;
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  bool Add(std::unique_ptr<CControlUI> control) override;
  bool AddAt(std::unique_ptr<CControlUI> control, int index) override;
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;

  // IListOwnerUI
  const TListInfoUI& GetListInfo() const override { return m_info; }
  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) override;
  void OnRowEvent(IListItemUI* row, TEventUI& event) override;
  CControlUI* GetNotifySender() override { return this; }

  // The drop-down.
  bool OpenDropDown();
  void CloseDropDown();
  bool IsDropDownOpen() const { return m_pWindow != nullptr; }
  win::HWND GetDropDownWindow() const;
  SIZE GetDropBoxSize() const { return m_szDropBox; }
  void SetDropBoxSize(SIZE size) { m_szDropBox = size; }
  // The text of item index (its text, or empty).
  std::string GetItemText(int index) const;

  void SetNormalImage(ImageSpec image);
  void SetHotImage(ImageSpec image);
  void SetPushedImage(ImageSpec image);
  void SetDisabledImage(ImageSpec image);
  void SetArrowColor(Color c);

  // Item looks (the same names as a list's).
  void SetItemFont(int font);
  void SetItemTextPadding(RECT rc);
  void SetItemTextColor(Color c);
  void SetItemBkColor(Color c);
  void SetSelectedItemTextColor(Color c);
  void SetSelectedItemBkColor(Color c);
  void SetHotItemTextColor(Color c);
  void SetHotItemBkColor(Color c);
  void SetItemHAlign(unsigned align);
  void SetDropBoxBkColor(Color c) { m_dwDropBkColor = c; }
  Color GetDropBoxBkColor() const { return m_dwDropBkColor; }

  CControlUI* FindControlAt(POINT pt) override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(cairo_t* cr, const RECT& rcPaint) override;
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;

 protected:
  SIZE LayoutChildren(RECT rc) override;

 private:
  friend class CComboWnd;
  void OnDropDownGone() { m_pWindow = nullptr; Invalidate(); }
  void Reindex();

  TListInfoUI m_info;
  int m_iCurSel = -1;
  CComboWnd* m_pWindow = nullptr;  // the open drop-down; deletes itself when closed
  SIZE m_szDropBox{0, 150};
  ImageSpec m_normalImage, m_hotImage, m_pushedImage, m_disabledImage;
  Color m_dwArrowColor = 0xFF999999;
  Color m_dwDropBkColor = 0xFFFFFFFF;
};

}  // namespace dui
