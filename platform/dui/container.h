// CContainerUI: a control that owns and lays out children. The plain container gives
// every child its whole inner area (float children sit at their "pos"); the layouts in
// vertical_layout.h, horizontal_layout.h and tab_layout.h stack or switch them.
// Scrolling is built in (wheel, scroll position, content range); the painted scroll
// bar controls come from a factory the controls library installs.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dui/control.h"

namespace dui {

class CContainerUI;

// What the container needs of a scroll bar control. The controls library implements
// it (together with CControlUI) and installs a ScrollBarFactory; without a factory the
// container still scrolls by wheel and by SetScrollPos, just without a painted bar.
class IScrollBarUI {
 public:
  virtual ~IScrollBarUI() = default;
  // The range is content size minus view size (0: nothing to scroll, bar hidden).
  virtual void SetScrollRange(int range) = 0;
  virtual void SetScrollPos(int pos) = 0;
  // The bar's width (vertical) or height (horizontal), taken off the view.
  virtual int GetThickness() const = 0;
};
// Creates the bar control for owner; the result must also derive from IScrollBarUI.
// The bar changes the owner's position with owner.SetScrollPos when dragged.
using ScrollBarFactory = std::function<std::unique_ptr<CControlUI>(CContainerUI& owner, bool horizontal)>;
void SetScrollBarFactory(ScrollBarFactory factory);

// Used on the UI thread only.
class CContainerUI : public CControlUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  // Children. The container owns them; raw pointers returned here stay valid until the
  // child is removed. Removing a child during event handling is safe: the child is
  // destroyed once the current window message has been handled.
  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(const CControlUI* control) const;  // -1 when not a child
  bool SetItemIndex(CControlUI* control, int index);
  int GetCount() const { return static_cast<int>(m_items.size()); }
  virtual bool Add(std::unique_ptr<CControlUI> control);
  virtual bool AddAt(std::unique_ptr<CControlUI> control, int index);
  // Removes and destroys (deferred, see above). False when not a child.
  virtual bool Remove(CControlUI* control);
  bool RemoveAt(int index);
  virtual void RemoveAll();
  // Removes without destroying and hands the child back.
  std::unique_ptr<CControlUI> Detach(CControlUI* control);
  // Typed convenience: Add(std::make_unique<T>(...)) returning the raw pointer.
  template <class T, class... Args>
  T* AddNew(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    return Add(std::move(owned)) ? raw : nullptr;
  }

  // Inner margin and gap between children.
  RECT GetInset() const { return m_rcInset; }
  void SetInset(RECT rc);
  int GetChildPadding() const { return m_iChildPadding; }
  void SetChildPadding(int padding);
  // "mousechild": whether children receive the mouse.
  bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
  void SetMouseChildEnabled(bool on);

  // Finds a descendant by name (rows built from the same fragment share names).
  CControlUI* FindSubControl(std::string_view name);

  // Scrolling. The position is clamped to [0, range].
  SIZE GetScrollPos() const { return m_szScrollPos; }
  SIZE GetScrollRange() const { return m_szScrollRange; }
  virtual void SetScrollPos(SIZE pos);
  void LineUp();
  void LineDown();
  void PageUp();
  void PageDown();
  void HomeUp();
  void EndDown();
  void LineLeft();
  void LineRight();
  int GetScrollLineSize() const { return m_nScrollLineSize; }
  void SetScrollLineSize(int size) { m_nScrollLineSize = size > 0 ? size : 8; }
  // The "vscrollbar"/"hscrollbar" attributes.
  void EnableScrollBar(bool vertical, bool horizontal);
  bool IsVScrollEnabled() const { return m_bVScrollEnabled; }
  bool IsHScrollEnabled() const { return m_bHScrollEnabled; }
  CControlUI* GetVerticalScrollBar() const { return m_pVerticalScrollBar.get(); }
  CControlUI* GetHorizontalScrollBar() const { return m_pHorizontalScrollBar.get(); }
  // Scrolls so that control (a descendant) is fully visible.
  void EnsureVisible(CControlUI* control);

  // Overrides.
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void Move(SIZE offset, bool needInvalidate = true) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetEnabled(bool enabled = true) override;
  void DoPaint(cairo_t* cr, const RECT& rcPaint) override;
  void DoEvent(TEventUI& event) override;
  CControlUI* FindControlAt(POINT pt) override;
  CControlUI* FindControlByName(std::string_view name) override;

 protected:
  // Lays the children out inside rc (the inner area: inset and scroll bars removed).
  // Returns the content size the children need, which sets the scroll range.
  virtual SIZE LayoutChildren(RECT rc);
  // Stacks the non-float visible children along one axis inside rc (the shared rules of
  // the vertical and horizontal layouts); float children go to their "pos".
  SIZE LayoutStack(RECT rc, bool vertical);
  // Places a float child at its "pos" relative to this control's rectangle.
  void SetFloatPos(CControlUI* child);
  // The area children are painted and hit-tested in (m_rcItem minus inset and bars).
  RECT GetInnerRect() const;
  // Recomputes the scroll ranges from the needed content size and places the bars.
  void ProcessScrollBar(RECT rc, SIZE needed);
  // Paints the children intersecting rcPaint; a stacking layout may narrow the search.
  virtual void PaintChildren(cairo_t* cr, const RECT& rcPaint);
  // Paints children; with a stacking layout a binary search over the stacked children
  // skips those before the paint rectangle, and the loop stops after it.
  void PaintStacked(cairo_t* cr, const RECT& rcPaint, bool vertical);

  std::vector<std::unique_ptr<CControlUI>> m_items;
  RECT m_rcInset{};
  int m_iChildPadding = 0;
  bool m_bMouseChildEnabled = true;
  bool m_bScrollProcess = false;  // guards re-entry while the bars appear or vanish
  SIZE m_szScrollPos{};
  SIZE m_szScrollRange{};
  SIZE m_szContent{};
  int m_nScrollLineSize = 8;
  bool m_bVScrollEnabled = false;
  bool m_bHScrollEnabled = false;
  std::unique_ptr<CControlUI> m_pVerticalScrollBar;
  std::unique_ptr<CControlUI> m_pHorizontalScrollBar;
  // The stacked (non-float, visible) children in layout order, valid after a layout
  // until the children change; it lets painting skip what is outside the paint area.
  std::vector<CControlUI*> m_stacked;
  bool m_bStackedValid = false;
};

}  // namespace dui
