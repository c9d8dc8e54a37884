// CSliderUI: a progress bar with a thumb the user drags or clicks to. While the left
// button is held the value follows the mouse; on release (and on each wheel notch)
// "valuechanged" is sent with the final value. Without pictures the thumb is a white
// disc ringed in "thumbcolor".
#pragma once

#include "dui/progress.h"

namespace dui {

// Used on the UI thread only.
class CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  int GetChangeStep() const { return m_nStep; }
  void SetChangeStep(int step) { m_nStep = step > 0 ? step : 1; }
  SIZE GetThumbSize() const { return m_szThumb; }
  void SetThumbSize(SIZE size);
  void SetThumbImage(ImageSpec image);
  void SetThumbHotImage(ImageSpec image);
  void SetThumbPushedImage(ImageSpec image);
  void SetThumbColor(Color color);
  // The thumb's rectangle for the current value (client coordinates).
  RECT GetThumbRect() const;
  bool IsDragging() const { return m_bDragging; }

  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(cairo_t* cr) override;

 protected:
  RECT TrackRect() const override;

 private:
  int ValueAt(POINT pt) const;
  void NotifyValue();

  int m_nStep = 1;
  SIZE m_szThumb{12, 12};
  ImageSpec m_thumbImage;
  ImageSpec m_thumbHotImage;
  ImageSpec m_thumbPushedImage;
  Color m_dwThumbColor = 0xFFFF854D;
  unsigned m_uThumbState = 0;
  bool m_bDragging = false;
};

}  // namespace dui
