// CButtonUI: a clickable label with a picture and colours per state (normal, hot,
// pushed, focused, disabled) and an optional foreground picture. A release over the
// button, or Space/Return while it has the focus, sends "click".
#pragma once

#include "dui/label.h"

namespace dui {

// Picture attributes of the controls: an empty value clears the picture (windows set
// normalimage="" at run time), anything else must name a picture that loads.
bool ParsePictureOrEmpty(std::string_view text, ImageSpec& out, std::string* error);

// Used on the UI thread only.
class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;
  bool PassesPressesToParent() const override { return false; }

  void SetNormalImage(ImageSpec image);
  void SetHotImage(ImageSpec image);
  void SetPushedImage(ImageSpec image);
  void SetFocusedImage(ImageSpec image);
  void SetDisabledImage(ImageSpec image);
  void SetForeImage(ImageSpec image);
  void SetHotForeImage(ImageSpec image);
  const ImageSpec& GetNormalImage() const { return m_normalImage; }
  const ImageSpec& GetHotImage() const { return m_hotImage; }
  const ImageSpec& GetPushedImage() const { return m_pushedImage; }
  const ImageSpec& GetDisabledImage() const { return m_disabledImage; }
  const ImageSpec& GetForeImage() const { return m_foreImage; }

  void SetHotBkColor(Color c);
  void SetPushedBkColor(Color c);
  void SetHotTextColor(Color c);
  void SetPushedTextColor(Color c);
  void SetFocusedTextColor(Color c);
  Color GetHotBkColor() const { return m_dwHotBkColor; }
  Color GetHotTextColor() const { return m_dwHotTextColor; }

  void PaintBkColor(cairo_t* cr) override;
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;

 protected:
  // The colour text is painted in for the current state.
  Color StateTextColor() const;
  void PaintTextIn(cairo_t* cr, Color color);

  ImageSpec m_normalImage;
  ImageSpec m_hotImage;
  ImageSpec m_pushedImage;
  ImageSpec m_focusedImage;
  ImageSpec m_disabledImage;
  ImageSpec m_foreImage;
  ImageSpec m_hotForeImage;
  Color m_dwHotBkColor = 0;
  Color m_dwPushedBkColor = 0;
  Color m_dwHotTextColor = 0;
  Color m_dwPushedTextColor = 0;
  Color m_dwFocusedTextColor = 0;
};

}  // namespace dui
