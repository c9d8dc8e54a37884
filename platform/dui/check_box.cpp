/*
 * Check boxes reuse the option control's behaviour, add a boolean "checked" attribute and refuse
 * "group". When DrawsOwnBox is true they draw their own box and tick and shift the text past it;
 * otherwise painting defers to COptionUI.
 */
#include "dui/check_box.h"

#include "dui/render.h"

#include <algorithm>

namespace dui {

std::string_view CCheckBoxUI::GetClass() const { return "CheckBox"; }

const AttributeTable& CCheckBoxUI::StaticAttributes() {
  // A check box has no group: the attribute is refused rather than silently grouping.
  static const AttributeTable table =
      AttributeTable::Derive(COptionUI::StaticAttributes())
          .Add("checked", &ParseBool, &CCheckBoxUI::SetCheckAttr)
          .AddRaw("group", [](CControlUI&, std::string_view, std::string* error) {
            // Always failing reports "group" as a bad value instead of reaching COptionUI's entry.
            if (error) *error = "a check box cannot be grouped; use an Option";
            return false;
          });
  return table;
}

const AttributeTable& CCheckBoxUI::GetAttributeTable() const { return StaticAttributes(); }

void CCheckBoxUI::PaintStatusImage(cairo_t* cr) {
  if (!DrawsOwnBox()) {
    COptionUI::PaintStatusImage(cr);
    return;
  }
  // Box up to 14 pixels, centred vertically, 2 in from the left: height 30 gives size 14 at top+8.
  int size = std::min(14, GetHeight());
  int top = m_rcItem.top + (GetHeight() - size) / 2;
  RECT box{m_rcItem.left + 2, top, m_rcItem.left + 2 + size, top + size};
  bool hot = (m_uButtonState & (UISTATE_HOT | UISTATE_PUSHED)) != 0;
  Color accent = IsEnabled() ? 0xFFFF854D : 0xFFCCCCCC;
  if (GetCheck()) {
    FillRoundRect(cr, box, 3, 3, accent);
    // save/restore keeps this line width and cap out of later painting.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, box.left + size * 0.22, box.top + size * 0.52);
    cairo_line_to(cr, box.left + size * 0.42, box.top + size * 0.72);
    cairo_line_to(cr, box.left + size * 0.78, box.top + size * 0.30);
    SetSourceColor(cr, 0xFFFFFFFF);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
  } else {
    FillRoundRect(cr, box, 3, 3, 0xFFFFFFFF);
    // The border takes the accent colour only while hot or pushed and enabled.
    DrawRoundRect(cr, box, 1, 3, 3, hot && IsEnabled() ? accent : 0xFFB3B3B3);
  }
}

void CCheckBoxUI::PaintText(cairo_t* cr) {
  // A positive left padding from the skin is kept as is.
  if (!DrawsOwnBox() || m_rcTextPadding.left > 0) {
    COptionUI::PaintText(cr);
    return;
  }
  // The text starts after the drawn box.
  RECT saved = m_rcTextPadding;
  unsigned style = m_uTextStyle;
  // 22 clears the box, which ends 16 pixels in.
  m_rcTextPadding.left = 22;
  m_uTextStyle = (m_uTextStyle & ~kHorzAlignMask) | DT_LEFT;
  COptionUI::PaintText(cr);
  // Restored so the stored attributes are unchanged after painting.
  m_rcTextPadding = saved;
  m_uTextStyle = style;
}

}  // namespace dui
