/*
 * Text control that grows to fit its wrapped lines: SetText asks the parent for relayout when the
 * height is not fixed, and EstimateSize supplies that height by measuring the text at the
 * control's width.
 */
#include "dui/text.h"

#include "dui/render.h"

namespace dui {

CTextUI::CTextUI() { m_uTextStyle = DT_LEFT | DT_TOP | DT_WORDBREAK; }

std::string_view CTextUI::GetClass() const { return "Text"; }

const AttributeTable& CTextUI::StaticAttributes() {
  static const AttributeTable table = AttributeTable::Derive(CLabelUI::StaticAttributes());
  return table;
}

const AttributeTable& CTextUI::GetAttributeTable() const { return StaticAttributes(); }

void CTextUI::SetText(std::string text) {
  if (text == m_sText) return;
  CLabelUI::SetText(std::move(text));
  // With a fixed height the new text cannot change the size, so the parent is left alone.
  if (m_cxyFixed.cy == 0) NeedParentUpdate();
}

SIZE CTextUI::EstimateSize(SIZE available) {
  SIZE size = CLabelUI::EstimateSize(available);
  if (size.cy == 0 && IsMultiLine()) {
    // Example: width 200 with text padding 4 on each side measures the text at 192.
    int width = (size.cx > 0 ? size.cx : available.cx) - m_rcTextPadding.left - m_rcTextPadding.right;
    if (width > 0) {
      SIZE text = MeasureText(CurrentFont(), m_sText, width, m_uTextStyle);
      size.cy = text.cy + m_rcTextPadding.top + m_rcTextPadding.bottom;
    }
  }
  return size;
}

}  // namespace dui
