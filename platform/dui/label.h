// CLabelUI: a line (or, with multiline, a block) of text with the looks of CControlUI.
// "autocalcwidth" makes the label as wide as its text.
#pragma once

#include "dui/control.h"
#include "dui/paint_manager.h"

namespace dui {

// Used on the UI thread only.
class CLabelUI : public CControlUI {
 public:
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  bool IsAutoCalcWidth() const { return m_bAutoCalcWidth; }
  void SetAutoCalcWidth(bool on);
  void SetText(std::string text) override;
  SIZE EstimateSize(SIZE available) override;
  // A plain label passes presses on to its parent, so a press on a row's text
  // selects the row; controls built on the label take their own.
  void DoEvent(TEventUI& event) override;

 protected:
  virtual bool PassesPressesToParent() const { return true; }
  const FontInfo& CurrentFont() const;

 private:
  bool m_bAutoCalcWidth = false;
};

}  // namespace dui
