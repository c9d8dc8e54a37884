// CHeadUI: the round avatar. A button whose background picture is painted stretched
// into an ellipse with a ring around it (skin class "HeadIconUI", interface "HeadIcon").
#pragma once

#include <string>

#include "dui/button.h"

// Used on the UI thread only.
class CHeadUI : public dui::CButtonUI {
 public:
  static constexpr const char* kClassName = "HeadIconUI";
  static constexpr const char* kInterface = "HeadIcon";

  std::string_view GetClass() const override { return "HeadIcon"; }
  void* GetInterface(std::string_view name) override;
  static const dui::AttributeTable& StaticAttributes();
  const dui::AttributeTable& GetAttributeTable() const override;

  // The picture path as stored by SetHeadImage (empty: none).
  const std::string& GetHeadImage() const { return m_sHeadImage; }
  void SetHeadImagePath(std::string path);
  const std::string& GetDefaultBkImage() const { return m_sDefaultBkImage; }
  void SetDefaultBkImage(std::string path) { m_sDefaultBkImage = std::move(path); }
  dui::Color GetPenColor() const { return m_penColor; }
  void SetPenColor(dui::Color color);
  bool IsAutoPenColor() const { return m_bAutoPenColor; }
  void SetAutoPenColor(bool on);
  int GetPenWidth() const { return m_nPenWidth; }
  void SetPenWidth(int width);

  // Replaces the toolkit's background picture: the picture in the ellipse, then the ring.
  void PaintBkImage(cairo_t* cr) override;

 private:
  std::string m_sDefaultBkImage = "Head\\100_1.png";
  std::string m_sHeadImage;
  dui::Color m_penColor = 0xFFE6E6E6;
  bool m_bAutoPenColor = false;
  int m_nPenWidth = 1;
};

// Shows a picture in an avatar control: path itself when that file exists, else the
// toolkit's instance folder + path when that exists, else path unchanged (which then
// paints nothing if it does not load).
void SetHeadImage(CHeadUI* control, const std::string& path);

// The attribute readers of the avatar: hexadecimal colour after leading blanks and one
// "#" ("pencolor"), and a decimal width ("penwidth"); both read what they can, like
// the C conversions, and give 0 for no digits.
dui::Color ParsePenColorText(std::string_view text);
int ParsePenWidthText(std::string_view text);
