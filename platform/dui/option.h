// COptionUI: a button with a selected state. Options sharing a "group" name in one
// window are exclusive: a click selects (never deselects) a grouped option and only the
// option that becomes selected sends "selectchanged". An option without a group toggles
// on each click and sends "selectchanged" on every change.
#pragma once

#include "dui/button.h"

namespace dui {

// Used on the UI thread only.
class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  const std::string& GetGroup() const { return m_sGroupName; }
  void SetGroup(std::string group);
  bool IsSelected() const { return m_bSelected; }
  // Changes the state; with triggerEvent a change sends "selectchanged". Selecting a
  // grouped option deselects the others of its group silently.
  virtual void Selected(bool selected, bool triggerEvent = true);
  // The "selected" attribute: the state without a notification.
  void SetSelectedAttr(bool selected) { Selected(selected, false); }

  void SetSelectedImage(ImageSpec image);
  void SetSelectedHotImage(ImageSpec image);
  void SetSelectedDisabledImage(ImageSpec image);
  void SetSelectedTextColor(Color c);
  void SetSelectedBkColor(Color c);
  const ImageSpec& GetSelectedImage() const { return m_selectedImage; }
  Color GetSelectedTextColor() const { return m_dwSelectedTextColor; }

  bool Activate() override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  void PaintBkColor(cairo_t* cr) override;
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;

 private:
  void DeselectGroupPeers();

  std::string m_sGroupName;
  bool m_bSelected = false;
  ImageSpec m_selectedImage;
  ImageSpec m_selectedHotImage;
  ImageSpec m_selectedDisabledImage;
  Color m_dwSelectedTextColor = 0;
  Color m_dwSelectedBkColor = 0;
};

}  // namespace dui
