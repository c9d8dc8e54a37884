// The vertical stacking layout.
#include "dui/vertical_layout.h"

#include "dui/skin_parser.h"

namespace dui {

DUI_REGISTER_CONTROL(VerticalLayout, CVerticalLayoutUI);

std::string_view CVerticalLayoutUI::GetClass() const { return "VerticalLayout"; }

void* CVerticalLayoutUI::GetInterface(std::string_view name) {
  // A query for "VerticalLayout" returns this object as CVerticalLayoutUI; every other name falls
  // through to CContainerUI, so the container's own interfaces stay reachable.
  return name == "VerticalLayout" ? static_cast<CVerticalLayoutUI*>(this) : CContainerUI::GetInterface(name);
}

const AttributeTable& CVerticalLayoutUI::StaticAttributes() {
  // Built once, on the first call, from the container's table; this class adds no attributes of
  // its own here.
  static const AttributeTable table = AttributeTable::Derive(CContainerUI::StaticAttributes());
  return table;
}

const AttributeTable& CVerticalLayoutUI::GetAttributeTable() const { return StaticAttributes(); }

// Layout and painting both pass true to the shared stacking helpers, so the two always agree on
// the direction.
SIZE CVerticalLayoutUI::LayoutChildren(RECT rc) { return LayoutStack(rc, true); }

void CVerticalLayoutUI::PaintChildren(cairo_t* cr, const RECT& rcPaint) { PaintStacked(cr, rcPaint, true); }

}  // namespace dui
