// CTextUI: running text that wraps at the control's width; with no fixed height it
// asks its parent for the height its lines take.
#pragma once

#include "dui/label.h"

namespace dui {

// Used on the UI thread only.
class CTextUI : public CLabelUI {
 public:
  CTextUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  void SetText(std::string text) override;
  SIZE EstimateSize(SIZE available) override;
};

}  // namespace dui
