// The rows of a list: CListLabelElementUI (one text, painted with the list's item
// looks) and CListContainerElementUI (a row of child controls placed in the header's
// columns). A press on the row itself sends "itemclick" and selects it; a double click
// sends "itemactivate" (the tree sends "treeitemdbclick").
#pragma once

#include "dui/horizontal_layout.h"
#include "dui/list_info.h"
#include "dui/list_row.h"

namespace dui {

// Used on the UI thread only.
class CListLabelElementUI : public CListRowUI<CControlUI> {
 public:
  CListLabelElementUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  SIZE EstimateSize(SIZE available) override;
  void PaintText(cairo_t* cr) override;
};

// Used on the UI thread only.
class CListContainerElementUI : public CListRowUI<CHorizontalLayoutUI> {
 public:
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

 protected:
  // With a header, child i takes column i's horizontal extent; without, the row is
  // an ordinary horizontal layout.
  SIZE LayoutChildren(RECT rc) override;
};

}  // namespace dui
