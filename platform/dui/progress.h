// CProgressUI: a bar filled from min towards max in proportion to value, horizontally
// or vertically (from the bottom). The filled part shows "foreimage" (clipped, or
// stretched with "isstretchfore") or "forecolor"; the track is the background.
#pragma once

#include "dui/label.h"

namespace dui {

// Used on the UI thread only.
class CProgressUI : public CLabelUI {
 public:
  CProgressUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;
  bool PassesPressesToParent() const override { return false; }

  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool horizontal);
  int GetMinValue() const { return m_nMin; }
  void SetMinValue(int min);
  int GetMaxValue() const { return m_nMax; }
  void SetMaxValue(int max);
  int GetValue() const { return m_nValue; }
  // Clamped to [min, max].
  virtual void SetValue(int value);
  void SetForeImage(ImageSpec image);
  const ImageSpec& GetForeImage() const { return m_foreImage; }
  void SetForeColor(Color color);
  Color GetForeColor() const { return m_dwForeColor; }
  void SetStretchForeImage(bool on);

  void PaintBkColor(cairo_t* cr) override;
  void PaintStatusImage(cairo_t* cr) override;

 protected:
  // The part of the control that stands for [min, value].
  RECT FilledRect() const;
  // The track: the whole control, or for a slider the band between the thumb's halves.
  virtual RECT TrackRect() const { return m_rcItem; }

  bool m_bHorizontal = true;
  bool m_bStretchForeImage = false;
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
  ImageSpec m_foreImage;
  Color m_dwForeColor = 0;
};

}  // namespace dui
