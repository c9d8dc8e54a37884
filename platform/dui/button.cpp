/*
 * Buttons add per-state pictures and colours to the label's attribute table, then paint by
 * choosing among them from m_uButtonState and IsEnabled. Attribute values pass through
 * ParsePictureOrEmpty or ParseColor to setters that store the value and call Invalidate, so the
 * next paint shows it. PaintBkColor, PaintStatusImage and StateTextColor each resolve the state on
 * their own: disabled overrides everything, pushed comes before hot, and hot before focused. A
 * colour of 0 or an empty picture falls through to the next candidate.
 */
#include "dui/button.h"

#include "dui/image_cache.h"
#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {

bool ParsePictureOrEmpty(std::string_view text, ImageSpec& out, std::string* error) {
  // Empty or space/tab-only text resets to a default ImageSpec, whose empty file makes IsEmpty
  // true so painting skips it; a newline is not treated as blank.
  if (text.find_first_not_of(" \t") == std::string_view::npos) {
    out = ImageSpec{};
    return true;
  }
  return ParsePicture(text, out, error);
}

CButtonUI::CButtonUI() {
  m_bClickable = true;
  m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

std::string_view CButtonUI::GetClass() const { return "Button"; }

const AttributeTable& CButtonUI::StaticAttributes() {
  // Built once on first call; Derive keeps CLabelUI's entries reachable through Find, and a name
  // added here hides the label's entry of that name.
  static const AttributeTable table = AttributeTable::Derive(CLabelUI::StaticAttributes())
                                          .Add("normalimage", &ParsePictureOrEmpty, &CButtonUI::SetNormalImage)
                                          .Add("hotimage", &ParsePictureOrEmpty, &CButtonUI::SetHotImage)
                                          .Add("pushedimage", &ParsePictureOrEmpty, &CButtonUI::SetPushedImage)
                                          .Add("focusedimage", &ParsePictureOrEmpty, &CButtonUI::SetFocusedImage)
                                          .Add("disabledimage", &ParsePictureOrEmpty, &CButtonUI::SetDisabledImage)
                                          .Add("foreimage", &ParsePictureOrEmpty, &CButtonUI::SetForeImage)
                                          .Add("hotforeimage", &ParsePictureOrEmpty, &CButtonUI::SetHotForeImage)
                                          .Add("hotbkcolor", &ParseColor, &CButtonUI::SetHotBkColor)
                                          .Add("pushedbkcolor", &ParseColor, &CButtonUI::SetPushedBkColor)
                                          .Add("hottextcolor", &ParseColor, &CButtonUI::SetHotTextColor)
                                          .Add("pushedtextcolor", &ParseColor, &CButtonUI::SetPushedTextColor)
                                          .Add("focusedtextcolor", &ParseColor, &CButtonUI::SetFocusedTextColor);
  return table;
}

const AttributeTable& CButtonUI::GetAttributeTable() const { return StaticAttributes(); }

// Each generated setter moves the picture in and calls Invalidate so the control repaints.
#define DUI_IMAGE_SETTER(fn, member) \
  void CButtonUI::fn(ImageSpec image) {   \
    member = std::move(image);            \
    Invalidate();                         \
  }
DUI_IMAGE_SETTER(SetNormalImage, m_normalImage)
DUI_IMAGE_SETTER(SetHotImage, m_hotImage)
DUI_IMAGE_SETTER(SetPushedImage, m_pushedImage)
DUI_IMAGE_SETTER(SetFocusedImage, m_focusedImage)
DUI_IMAGE_SETTER(SetDisabledImage, m_disabledImage)
DUI_IMAGE_SETTER(SetForeImage, m_foreImage)
DUI_IMAGE_SETTER(SetHotForeImage, m_hotForeImage)
#undef DUI_IMAGE_SETTER

void CButtonUI::SetHotBkColor(Color c) {
  m_dwHotBkColor = c;
  Invalidate();
}
void CButtonUI::SetPushedBkColor(Color c) {
  m_dwPushedBkColor = c;
  Invalidate();
}
void CButtonUI::SetHotTextColor(Color c) {
  m_dwHotTextColor = c;
  Invalidate();
}
void CButtonUI::SetPushedTextColor(Color c) {
  m_dwPushedTextColor = c;
  Invalidate();
}
void CButtonUI::SetFocusedTextColor(Color c) {
  m_dwFocusedTextColor = c;
  Invalidate();
}

void CButtonUI::PaintBkColor(cairo_t* cr) {
  Color color = m_dwBackColor;
  if (IsEnabled()) {
    // The hot colour also serves while pushed when no pushed colour is set: pushed with
    // m_dwPushedBkColor 0 and m_dwHotBkColor 0xFF3399FF paints 0xFF3399FF; a disabled button keeps
    // the base colour.
    if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBkColor)
      color = m_dwPushedBkColor;
    else if ((m_uButtonState & (UISTATE_HOT | UISTATE_PUSHED)) && m_dwHotBkColor)
      color = m_dwHotBkColor;
  }
  if (!color) return;
  // Rounded corners are used only when both radii are positive.
  if (m_cxyBorderRound.cx > 0 && m_cxyBorderRound.cy > 0)
    FillRoundRect(cr, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, color);
  else
    FillRect(cr, m_rcItem, color);
}

void CButtonUI::PaintStatusImage(cairo_t* cr) {
  // Each state keeps the normal picture when its own is empty; a pushed button tries the pushed
  // picture, then the hot one.
  const ImageSpec* image = &m_normalImage;
  if (!IsEnabled()) {
    if (!m_disabledImage.IsEmpty()) image = &m_disabledImage;
  } else if (m_uButtonState & UISTATE_PUSHED) {
    if (!m_pushedImage.IsEmpty())
      image = &m_pushedImage;
    else if (!m_hotImage.IsEmpty())
      image = &m_hotImage;
  } else if (m_uButtonState & UISTATE_HOT) {
    if (!m_hotImage.IsEmpty()) image = &m_hotImage;
  } else if (m_uButtonState & UISTATE_FOCUSED) {
    if (!m_focusedImage.IsEmpty()) image = &m_focusedImage;
  }
  if (!image->IsEmpty()) DrawImage(cr, *image);

  // The foreground is drawn after the state picture, so it lies on top; its hot form is used while
  // hot or pushed and enabled.
  const ImageSpec* fore = &m_foreImage;
  if (IsEnabled() && (m_uButtonState & (UISTATE_HOT | UISTATE_PUSHED)) && !m_hotForeImage.IsEmpty())
    fore = &m_hotForeImage;
  if (!fore->IsEmpty()) DrawImage(cr, *fore);
}

Color CButtonUI::StateTextColor() const {
  if (!IsEnabled()) {
    if (m_dwDisabledTextColor) return m_dwDisabledTextColor;
    // Without a paint manager a fixed colour is used.
    return m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA;
  }
  // Each candidate is skipped when 0, ending at the plain text colour and then the manager's
  // default.
  if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor) return m_dwPushedTextColor;
  if ((m_uButtonState & (UISTATE_HOT | UISTATE_PUSHED)) && m_dwHotTextColor) return m_dwHotTextColor;
  if ((m_uButtonState & UISTATE_FOCUSED) && m_dwFocusedTextColor) return m_dwFocusedTextColor;
  if (m_dwTextColor) return m_dwTextColor;
  return m_pManager ? m_pManager->GetDefaultTextColor() : 0xFF000000;
}

void CButtonUI::PaintTextIn(cairo_t* cr, Color color) {
  if (m_sText.empty()) return;
  // The item rectangle shrunk by the padding: item 0,0,100,30 with padding 5,2,5,2 gives
  // 5,2,95,28.
  RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  DrawText(cr, rc, m_sText, color, CurrentFont(), m_uTextStyle);
}

void CButtonUI::PaintText(cairo_t* cr) { PaintTextIn(cr, StateTextColor()); }

}  // namespace dui
