// CVerticalLayoutUI: stacks its children vertically. Fixed sizes are kept, the space left is
// shared among the children with no fixed size (within their min/max), padding and
// childpadding separate them, float children sit at their "pos".
#pragma once

#include "dui/container.h"

namespace dui {

// Used on the UI thread only.
class CVerticalLayoutUI : public CContainerUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

 protected:
  SIZE LayoutChildren(RECT rc) override;
  void PaintChildren(cairo_t* cr, const RECT& rcPaint) override;
};

}  // namespace dui
