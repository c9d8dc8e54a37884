// CScrollBarUI: the painted bar of a scrolling container (installed as the container's
// scroll bar factory) or a free-standing bar in a skin. Dragging the thumb or pressing
// the track moves the owner's scroll position; the wheel over the bar scrolls the owner.
// A bar without an owner sends "valuechanged" with the new position instead.
#pragma once

#include "dui/container.h"
#include "dui/control.h"

namespace dui {

// Used on the UI thread only.
class CScrollBarUI : public CControlUI, public IScrollBarUI {
 public:
  CScrollBarUI();
  CScrollBarUI(CContainerUI* owner, bool horizontal);
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  CContainerUI* GetOwner() const { return m_pOwner; }
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool horizontal);
  int GetScrollRange() const { return m_nRange; }
  int GetScrollPos() const { return m_nScrollPos; }
  int GetLineSize() const { return m_nLineSize; }
  void SetLineSize(int size) { m_nLineSize = size > 0 ? size : 1; }
  void SetThumbColor(Color c);
  void SetThumbHotColor(Color c);
  void SetThumbImage(ImageSpec image);
  void SetThumbHotImage(ImageSpec image);
  void SetThickness(int thickness);
  RECT GetThumbRect() const;

  // IScrollBarUI
  void SetScrollRange(int range) override;
  void SetScrollPos(int pos) override;
  int GetThickness() const override { return m_nThickness; }

  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(cairo_t* cr) override;

  // Makes every scrolling container use this bar. Called once at start-up.
  static void Install();

 private:
  // Moves to pos: through the owner when there is one, else notifying.
  void ScrollTo(int pos);
  int TrackLength() const;
  int ThumbLength() const;
  void SetRangeAttr(int range) { SetScrollRange(range); }
  void SetPosAttr(int pos) { SetScrollPos(pos); }

  CContainerUI* m_pOwner = nullptr;
  bool m_bHorizontal = false;
  int m_nRange = 100;
  int m_nScrollPos = 0;
  int m_nLineSize = 8;
  int m_nThickness = 8;
  Color m_dwThumbColor = 0xFFCCCCCC;
  Color m_dwThumbHotColor = 0xFFA6A6A6;
  ImageSpec m_thumbImage;
  ImageSpec m_thumbHotImage;
  unsigned m_uThumbState = 0;
  bool m_bDragging = false;
  int m_nDragOffset = 0;  // mouse position inside the thumb when the drag began
};

}  // namespace dui
