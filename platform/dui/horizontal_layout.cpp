// The horizontal stacking layout.
#include "dui/horizontal_layout.h"

#include "dui/skin_parser.h"

namespace dui {

// Registers the control under the skin element name "HorizontalLayout", so skin files can create
// it by that name.
DUI_REGISTER_CONTROL(HorizontalLayout, CHorizontalLayoutUI);

std::string_view CHorizontalLayoutUI::GetClass() const { return "HorizontalLayout"; }

void* CHorizontalLayoutUI::GetInterface(std::string_view name) {
  return name == "HorizontalLayout" ? static_cast<CHorizontalLayoutUI*>(this) : CContainerUI::GetInterface(name);
}

const AttributeTable& CHorizontalLayoutUI::StaticAttributes() {
  // Derives the container's attribute table without adding entries, so this layout takes exactly
  // the container's attributes.
  static const AttributeTable table = AttributeTable::Derive(CContainerUI::StaticAttributes());
  return table;
}

const AttributeTable& CHorizontalLayoutUI::GetAttributeTable() const { return StaticAttributes(); }

// Layout and painting both pass false to the container's shared stacking helpers; the two calls
// must keep the same flag.
SIZE CHorizontalLayoutUI::LayoutChildren(RECT rc) { return LayoutStack(rc, false); }

void CHorizontalLayoutUI::PaintChildren(cairo_t* cr, const RECT& rcPaint) { PaintStacked(cr, rcPaint, false); }

}  // namespace dui
