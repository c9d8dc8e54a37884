// CCheckBoxUI: an option that is never grouped; "checked" is its selected state.
#pragma once

#include "dui/option.h"

namespace dui {

// Used on the UI thread only.
class CCheckBoxUI : public COptionUI {
 public:
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  bool GetCheck() const { return IsSelected(); }
  // Without pictures a check box draws its own box (orange with a tick when checked)
  // at the left, with the text after it.
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;
  void SetCheck(bool check, bool triggerEvent = true) { Selected(check, triggerEvent); }

 private:
  bool DrawsOwnBox() const { return GetNormalImage().IsEmpty() && GetSelectedImage().IsEmpty(); }
  void SetCheckAttr(bool check) { Selected(check, false); }
};

}  // namespace dui
