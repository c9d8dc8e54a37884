/*
 * Adds an optional auto width and press forwarding to the base control. When "autocalcwidth" is
 * on, EstimateSize keeps the base height but sets the width to the text's single-line width plus
 * the horizontal text padding; setting the text or the flag then asks the parent to lay out again.
 * Presses on a non-clickable label with a parent go to that parent instead, unless a subclass
 * turns PassesPressesToParent off.
 */
#include "dui/label.h"

#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {

std::string_view CLabelUI::GetClass() const { return "Label"; }

const AttributeTable& CLabelUI::StaticAttributes() {
  static const AttributeTable table = AttributeTable::Derive(CControlUI::StaticAttributes())
                                          .Add("autocalcwidth", &ParseBool, &CLabelUI::SetAutoCalcWidth);
  return table;
}

const AttributeTable& CLabelUI::GetAttributeTable() const { return StaticAttributes(); }

void CLabelUI::SetAutoCalcWidth(bool on) {
  m_bAutoCalcWidth = on;
  // The label's width can change, which moves its siblings, so the parent, not just the label,
  // must lay out again.
  NeedParentUpdate();
}

void CLabelUI::SetText(std::string text) {
  // Identical text returns early, so it causes no repaint or relayout.
  if (text == m_sText) return;
  CControlUI::SetText(std::move(text));
  if (m_bAutoCalcWidth) NeedParentUpdate();
}

void CLabelUI::DoEvent(TEventUI& event) {
  // Forwards only the four press events to the parent; everything else, such as mouse moves, goes
  // through the base handler.
  if (m_pParent && PassesPressesToParent() && !IsClickable()) {
    switch (event.Type) {
      case UIEVENT_BUTTONDOWN:
      case UIEVENT_BUTTONUP:
      case UIEVENT_DBLCLICK:
      case UIEVENT_RBUTTONDOWN:
        m_pParent->DoEvent(event);
        return;
      default:
        break;
    }
  }
  CControlUI::DoEvent(event);
}

const FontInfo& CLabelUI::CurrentFont() const {
  static const FontInfo fallback;
  // Without a paint manager, the width is measured with a default-constructed font.
  return m_pManager ? m_pManager->GetFont(m_iFont) : fallback;
}

SIZE CLabelUI::EstimateSize(SIZE available) {
  SIZE size = CControlUI::EstimateSize(available);
  if (m_bAutoCalcWidth) {
    // Measures with DT_SINGLELINE and no width limit. For example, text 80 wide with padding left
    // 4 and right 6 gives cx 90, while cy stays as the base computed it.
    SIZE text = MeasureText(CurrentFont(), m_sText, 0, m_uTextStyle | DT_SINGLELINE);
    size.cx = text.cx + m_rcTextPadding.left + m_rcTextPadding.right;
  }
  return size;
}

}  // namespace dui
