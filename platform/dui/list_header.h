// The header of a list: CListHeaderUI lays its items out side by side; their extents
// are the list's columns. A header item with "dragable" can be widened or narrowed by
// dragging its right edge ("sepwidth" pixels wide); a click on it sends "headerclick".
#pragma once

#include "dui/button.h"
#include "dui/horizontal_layout.h"

namespace dui {

class CListUI;

// Used on the UI thread only.
class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  void SetOwnerList(CListUI* list) { m_pOwnerList = list; }
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;
  // Without a fixed height the header is as tall as its tallest item, at least 24.
  SIZE EstimateSize(SIZE available) override;
  // The width the items need side by side: fixed widths, stretch items at their
  // minimum width, paddings, child padding and inset.
  int NaturalWidth() const;
  // How far the items are shifted left, following the list body's horizontal scroll.
  int GetScrollOffset() const { return m_nScrollOffset; }
  // True when the offset changed (the items then need laying out again).
  bool SetScrollOffset(int offset);

 protected:
  SIZE LayoutChildren(RECT rc) override;

 private:
  CListUI* m_pOwnerList = nullptr;
  int m_nScrollOffset = 0;
};

// Used on the UI thread only.
class CListHeaderItemUI : public CButtonUI {
 public:
  CListHeaderItemUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  bool IsDragable() const { return m_bDragable; }
  void SetDragable(bool on) { m_bDragable = on; }
  int GetSepWidth() const { return m_nSepWidth; }
  void SetSepWidth(int width) { m_nSepWidth = width < 0 ? 0 : width; }
  void SetSepImage(ImageSpec image);

  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(cairo_t* cr) override;

 private:
  bool InSeparator(POINT pt) const;

  bool m_bDragable = false;
  int m_nSepWidth = 4;
  ImageSpec m_sepImage;
  bool m_bResizing = false;
  int m_nDragStartX = 0;
  int m_nDragStartWidth = 0;
};

}  // namespace dui
