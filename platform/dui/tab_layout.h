// CTabLayoutUI: shows one child at a time (the selected page), laid out over the whole
// inner area. The "selectedid" attribute picks the first page.
#pragma once

#include "dui/container.h"

namespace dui {

// Used on the UI thread only.
class CTabLayoutUI : public CContainerUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  int GetCurSel() const { return m_iCurSel; }
  // Shows page index (hiding the others); false when out of range.
  virtual bool SelectItem(int index);
  bool SelectItem(CControlUI* page);

  bool Add(std::unique_ptr<CControlUI> control) override;
  bool AddAt(std::unique_ptr<CControlUI> control, int index) override;
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;

 protected:
  SIZE LayoutChildren(RECT rc) override;
  void SetSelectedId(int index);

  int m_iCurSel = -1;
};

}  // namespace dui
