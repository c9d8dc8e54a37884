/*
 * Implements a button with a selected flag, mirrored in the UISTATE_SELECTED bit of the button
 * state, and paints a selected background, image and text colour while the flag is set. Activate
 * sets or toggles the flag through Selected. For a grouped option, Selected walks the whole tree
 * from the manager's root and silently clears every other selected option with the same group
 * name. SetGroup and SetManager repeat that sweep, so a selected option joining a group or a
 * window takes the selection from its peers. Each paint override falls back to the button's own
 * painting when no selected-state colour or image applies.
 */
#include "dui/option.h"

#include <functional>

#include "dui/container.h"
#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {
namespace {

// Every option of the window's tree in group `group`.
void ForEachGroupPeer(CControlUI* node, const std::string& group, const std::function<void(COptionUI*)>& fn) {
  if (!node) return;
  // The match is tested before descending, so an option that is also a container both counts and
  // has its items searched.
  if (auto* option = dynamic_cast<COptionUI*>(node); option && option->GetGroup() == group) fn(option);
  if (auto* container = dynamic_cast<CContainerUI*>(node)) {
    for (int i = 0; i < container->GetCount(); ++i) ForEachGroupPeer(container->GetItemAt(i), group, fn);
  }
}

}  // namespace

COptionUI::~COptionUI() = default;

std::string_view COptionUI::GetClass() const { return "Option"; }

const AttributeTable& COptionUI::StaticAttributes() {
  static const AttributeTable table =
      AttributeTable::Derive(CButtonUI::StaticAttributes())
          .Add("group", &COptionUI::SetGroup)
          .Add("selected", &ParseBool, &COptionUI::SetSelectedAttr)
          .Add("selectedimage", &ParsePictureOrEmpty, &COptionUI::SetSelectedImage)
          .Add("selectedhotimage", &ParsePictureOrEmpty, &COptionUI::SetSelectedHotImage)
          .Add("selecteddisabledimage", &ParsePictureOrEmpty, &COptionUI::SetSelectedDisabledImage)
          .Add("selectedtextcolor", &ParseColor, &COptionUI::SetSelectedTextColor)
          .Add("selectedbkcolor", &ParseColor, &COptionUI::SetSelectedBkColor);
  return table;
}

const AttributeTable& COptionUI::GetAttributeTable() const { return StaticAttributes(); }

void COptionUI::SetGroup(std::string group) {
  m_sGroupName = std::move(group);
  // Joining a group while selected clears the other selected members silently, so at most one
  // stays selected.
  if (m_bSelected) DeselectGroupPeers();
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CButtonUI::SetManager(manager, parent, init);
  // A selected option joining a window wins over a peer selected before it.
  if (m_bSelected && manager) DeselectGroupPeers();
}

void COptionUI::DeselectGroupPeers() {
  // Without a group or a manager there are no peers, and only the tree under the manager's root is
  // searched.
  if (m_sGroupName.empty() || !m_pManager) return;
  ForEachGroupPeer(m_pManager->GetRoot(), m_sGroupName, [this](COptionUI* peer) {
    // Peers are cleared with triggerEvent false; each becomes unselected, so its own Selected
    // returns before sweeping again.
    if (peer != this && peer->m_bSelected) peer->Selected(false, false);
  });
}

void COptionUI::Selected(bool selected, bool triggerEvent) {
  // Setting the current state again does nothing: no repaint, no sweep, no notification.
  if (m_bSelected == selected) return;
  m_bSelected = selected;
  if (selected)
    m_uButtonState |= UISTATE_SELECTED;
  else
    m_uButtonState &= ~UISTATE_SELECTED;
  Invalidate();
  if (!m_sGroupName.empty()) {
    // Example: A is selected in group "g" and B is clicked. B.Selected(true) sweeps,
    // A.Selected(false, false) returns here, and only B sends "selectchanged".
    if (!selected) return;  // a grouped option reports only becoming selected
    DeselectGroupPeers();
  }
  // Calls from the "selected" attribute and from group sweeps pass triggerEvent false, so they
  // stay silent.
  if (triggerEvent && m_pManager) m_pManager->SendNotify(this, kNotifySelectChanged);
}

bool COptionUI::Activate() {
  // When the base activation refuses, the selection stays unchanged and false is returned.
  if (!CButtonUI::Activate()) return false;
  // A grouped option is only ever selected by a click; clicking it again returns early in
  // Selected. An ungrouped one toggles.
  if (!m_sGroupName.empty())
    Selected(true);
  else
    Selected(!m_bSelected);
  return true;
}

// Each generated setter stores the value and repaints, because the new value may be the one
// currently drawn.
#define DUI_OPTION_SETTER(fn, type, member) \
  void COptionUI::fn(type value) {         \
    member = std::move(value);             \
    Invalidate();                          \
  }
DUI_OPTION_SETTER(SetSelectedImage, ImageSpec, m_selectedImage)
DUI_OPTION_SETTER(SetSelectedHotImage, ImageSpec, m_selectedHotImage)
DUI_OPTION_SETTER(SetSelectedDisabledImage, ImageSpec, m_selectedDisabledImage)
DUI_OPTION_SETTER(SetSelectedTextColor, Color, m_dwSelectedTextColor)
DUI_OPTION_SETTER(SetSelectedBkColor, Color, m_dwSelectedBkColor)
#undef DUI_OPTION_SETTER

void COptionUI::PaintBkColor(cairo_t* cr) {
  // A zero colour counts as unset, so the button's own background is painted instead.
  if (m_bSelected && m_dwSelectedBkColor) {
    // Rounded corners are used only when both radii are positive.
    if (m_cxyBorderRound.cx > 0 && m_cxyBorderRound.cy > 0)
      FillRoundRect(cr, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_dwSelectedBkColor);
    else
      FillRect(cr, m_rcItem, m_dwSelectedBkColor);
    return;
  }
  CButtonUI::PaintBkColor(cr);
}

void COptionUI::PaintStatusImage(cairo_t* cr) {
  if (m_bSelected) {
    const ImageSpec* image = nullptr;
    // The disabled image is used when disabled, the hot image when enabled and hot or pushed, and
    // otherwise the plain selected image. A missing state image falls through to the plain one.
    if (!IsEnabled() && !m_selectedDisabledImage.IsEmpty())
      image = &m_selectedDisabledImage;
    else if (IsEnabled() && (m_uButtonState & (UISTATE_HOT | UISTATE_PUSHED)) && !m_selectedHotImage.IsEmpty())
      image = &m_selectedHotImage;
    else if (!m_selectedImage.IsEmpty())
      image = &m_selectedImage;
    if (image) {
      DrawImage(cr, *image);
      // The fore image is drawn over the selected image, just as the base would draw it over its
      // own.
      if (!m_foreImage.IsEmpty()) DrawImage(cr, m_foreImage);
      return;
    }
  }
  // The button's status image is used when the option is unselected or has no selected image that
  // applies.
  CButtonUI::PaintStatusImage(cr);
}

void COptionUI::PaintText(cairo_t* cr) {
  // A disabled selected option keeps the button's text colours.
  if (m_bSelected && IsEnabled() && m_dwSelectedTextColor) {
    PaintTextIn(cr, m_dwSelectedTextColor);
    return;
  }
  CButtonUI::PaintText(cr);
}

}  // namespace dui
