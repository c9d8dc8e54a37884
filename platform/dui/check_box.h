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
  void SetCheck(bool check, bool triggerEvent = true) { Selected(check, triggerEvent); }

 private:
  void SetCheckAttr(bool check) { Selected(check, false); }
};

}  // namespace dui
