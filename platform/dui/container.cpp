// The container: child ownership, the stacking layout rules, scrolling, clipped painting
// and hit testing of children.
#include "dui/container.h"

#include <algorithm>

#include "dui/paint_manager.h"
#include "dui/render.h"
#include "dui/skin_parser.h"

namespace dui {
namespace {

ScrollBarFactory& Factory() {
  // A function-local static. It is built on first use and shared by every container.
  static ScrollBarFactory factory;
  return factory;
}

// Returns null for an empty slot or for a control that does not implement IScrollBarUI.
IScrollBarUI* AsBar(const std::unique_ptr<CControlUI>& c) { return c ? dynamic_cast<IScrollBarUI*>(c.get()) : nullptr; }

// When hi is below lo, the result is lo, so a maximum below the minimum gives the minimum.
// Clamp(50, 10, 5) gives 10, and Clamp(3, 0, -2) gives 0.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, std::max(lo, hi))); }

}  // namespace

DUI_REGISTER_CONTROL(Container, CContainerUI);

// Affects only bars that EnableScrollBar creates afterwards; bars that already exist are kept.
void SetScrollBarFactory(ScrollBarFactory factory) { Factory() = std::move(factory); }

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  // Children go first, while this container still exists as their parent.
  m_items.clear();
  m_pVerticalScrollBar.reset();
  m_pHorizontalScrollBar.reset();
}

std::string_view CContainerUI::GetClass() const { return "Container"; }

void* CContainerUI::GetInterface(std::string_view name) {
  // Answers "Container" with itself; every other name is passed up to CControlUI.
  return name == "Container" ? static_cast<CContainerUI*>(this) : CControlUI::GetInterface(name);
}

const AttributeTable& CContainerUI::StaticAttributes() {
  static const AttributeTable table =
      AttributeTable::Derive(CControlUI::StaticAttributes())
          .Add("inset", &ParseRect, &CContainerUI::SetInset)
          .AddRaw("childpadding",
                  [](CControlUI& c, std::string_view v, std::string*) {
                    // An unparsable number makes the handler return false, and the padding keeps
                    // its old value.
                    int n = 0;
                    if (!ParseInt(v, n)) return false;
                    static_cast<CContainerUI&>(c).SetChildPadding(n);
                    return true;
                  })
          .Add("mousechild", &ParseBool, &CContainerUI::SetMouseChildEnabled)
          .AddRaw("vscrollbar",
                  [](CControlUI& c, std::string_view v, std::string*) {
                    bool on = false;
                    if (!ParseBool(v, on)) return false;
                    auto& self = static_cast<CContainerUI&>(c);
                    // Each switch changes only its own axis and passes the other axis's current
                    // state, so "vscrollbar" and "hscrollbar" together work in either order.
                    self.EnableScrollBar(on, self.IsHScrollEnabled());
                    return true;
                  })
          .AddRaw("hscrollbar", [](CControlUI& c, std::string_view v, std::string*) {
            bool on = false;
            if (!ParseBool(v, on)) return false;
            auto& self = static_cast<CContainerUI&>(c);
            self.EnableScrollBar(self.IsVScrollEnabled(), on);
            return true;
          });
  return table;
}

const AttributeTable& CContainerUI::GetAttributeTable() const { return StaticAttributes(); }

CControlUI* CContainerUI::GetItemAt(int index) const {
  // Returns null for any out-of-range index. CComboUI::GetItemText relies on this to turn -1 into
  // an empty string.
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_items[index].get();
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
  // A linear search by pointer identity. It returns -1 for anything that is not a direct child,
  // including grandchildren.
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == control) return static_cast<int>(i);
  return -1;
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
  int from = GetItemIndex(control);
  // The index is the final position after the move. In a list of three, moving item 0 to index 2
  // makes it the last one.
  if (from < 0 || index < 0 || index >= GetCount()) return false;
  auto owned = std::move(m_items[from]);
  m_items.erase(m_items.begin() + from);
  m_items.insert(m_items.begin() + index, std::move(owned));
  // The order has changed, so the stacked list is stale. PaintStacked paints every child until the
  // next stacking layout.
  m_bStackedValid = false;
  NeedUpdate();
  Invalidate();
  return true;
}

bool CContainerUI::Add(std::unique_ptr<CControlUI> control) { return AddAt(std::move(control), GetCount()); }

bool CContainerUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
  // Unlike CComboUI::AddAt, an out-of-range index is refused here. Since the unique_ptr is a
  // by-value parameter, a refused control is destroyed on return.
  if (!control || index < 0 || index > GetCount()) return false;
  CControlUI* raw = control.get();
  m_items.insert(m_items.begin() + index, std::move(control));
  // The child joins this container's manager. It is initialised only when there is a manager to
  // initialise it against.
  raw->SetManager(m_pManager, this, m_pManager != nullptr);
  // A child added to a hidden container starts internally hidden, matching what SetVisible gives
  // the existing children.
  if (!IsVisible()) raw->SetInternVisible(false);
  m_bStackedValid = false;
  NeedUpdate();
  return true;
}

std::unique_ptr<CControlUI> CContainerUI::Detach(CControlUI* control) {
  int index = GetItemIndex(control);
  if (index < 0) return nullptr;
  // Invalidated while it is still attached and in place, so the area it covered gets repainted.
  control->Invalidate();
  auto owned = std::move(m_items[index]);
  m_items.erase(m_items.begin() + index);
  // The returned control has no manager and no parent. The caller now owns it.
  owned->SetManager(nullptr, nullptr, false);
  m_bStackedValid = false;
  NeedUpdate();
  return owned;
}

bool CContainerUI::Remove(CControlUI* control) {
  // The removed control is handed to the manager's AddDelayedCleanup instead of being destroyed
  // here. With no manager, it is destroyed when owned goes out of scope at return.
  CPaintManagerUI* manager = m_pManager;
  auto owned = Detach(control);
  if (!owned) return false;
  if (manager)
    manager->AddDelayedCleanup(std::move(owned));
  return true;
}

bool CContainerUI::RemoveAt(int index) {
  // An out-of-range index gives null and so returns false.
  CControlUI* c = GetItemAt(index);
  return c && Remove(c);
}

void CContainerUI::RemoveAll() {
  CPaintManagerUI* manager = m_pManager;
  // The items are moved out first, so the container is already empty while each child is detached.
  auto items = std::move(m_items);
  m_items.clear();
  m_stacked.clear();
  m_bStackedValid = false;
  for (auto& item : items) {
    item->SetManager(nullptr, nullptr, false);
    if (manager) manager->AddDelayedCleanup(std::move(item));
  }
  // The scroll position goes back to the origin. The range is recomputed at the next layout.
  m_szScrollPos = SIZE{};
  NeedUpdate();
  Invalidate();
}

void CContainerUI::SetInset(RECT rc) {
  m_rcInset = rc;
  NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
  m_iChildPadding = padding;
  NeedUpdate();
}

// Only sets the flag. FindControlAt reads it to decide whether children and bars can be hit.
void CContainerUI::SetMouseChildEnabled(bool on) { m_bMouseChildEnabled = on; }

CControlUI* CContainerUI::FindSubControl(std::string_view name) {
  // Searches depth-first in child order, and the first match wins, so duplicate names resolve to
  // the earliest one.
  for (auto& item : m_items)
    if (CControlUI* found = item->FindControlByName(name)) return found;
  return nullptr;
}

CControlUI* CContainerUI::FindControlByName(std::string_view name) {
  // The container checks its own name before searching its children.
  if (m_sName == name) return this;
  return FindSubControl(name);
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  // Children and bars are moved to the new manager before the container itself.
  for (auto& item : m_items) item->SetManager(manager, this, init);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetManager(manager, this, init);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetManager(manager, this, init);
  CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::SetVisible(bool visible) {
  bool was = IsVisible();
  CControlUI::SetVisible(visible);
  // Children are told only when the container's visibility actually changed.
  if (was != IsVisible())
    for (auto& item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  // Each child is given the container's resulting visibility, so an outer hidden ancestor hides
  // the whole subtree.
  for (auto& item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  // The state is pushed to every child, so enabling the container also enables a child that was
  // disabled on its own.
  for (auto& item : m_items) item->SetEnabled(enabled);
}

RECT CContainerUI::GetInnerRect() const {
  // The item rectangle minus the inset and the thickness of any visible bar. A 100-wide container
  // with an inset of 5 on each side and a 10-pixel bar gives 80.
  RECT rc{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
          m_rcItem.bottom - m_rcInset.bottom};
  if (auto* bar = AsBar(m_pVerticalScrollBar); bar && m_pVerticalScrollBar->IsVisible())
    rc.right -= bar->GetThickness();
  if (auto* bar = AsBar(m_pHorizontalScrollBar); bar && m_pHorizontalScrollBar->IsVisible())
    rc.bottom -= bar->GetThickness();
  // A rectangle too small for its inset or bars collapses to zero size instead of turning inside
  // out.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
  // An inverted rectangle collapses to zero size.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  const RECT old = m_rcItem;
  bool same = rc.left == old.left && rc.top == old.top && rc.right == old.right && rc.bottom == old.bottom;
  // Same rectangle and no pending update: nothing to do.
  if (same && !m_bUpdateNeeded) return;
  bool sameSize = rc.right - rc.left == old.right - old.left && rc.bottom - rc.top == old.bottom - old.top;
  // A pure move with no pending update shifts the subtree through Move instead of laying it out
  // again.
  if (!same && sameSize && !m_bUpdateNeeded) {
    // Only moved: shift the subtree instead of laying it out again.
    Move(SIZE{rc.left - old.left, rc.top - old.top}, needInvalidate);
    return;
  }
  // The old area is invalidated before m_rcItem changes, so both the old and the new areas get
  // repainted.
  if (needInvalidate && !same) Invalidate();
  m_rcItem = rc;
  m_bUpdateNeeded = false;
  // A bar appearing or vanishing changes the inner area; lay out again once then.
  for (int pass = 0; pass < 2; ++pass) {
    RECT inner = GetInnerRect();
    SIZE needed = LayoutChildren(inner);
    // Read before ProcessScrollBar, which may show or hide bars and clamp the scroll position.
    bool vBarWas = m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible();
    bool hBarWas = m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible();
    SIZE oldPos = m_szScrollPos;
    ProcessScrollBar(inner, needed);
    bool vBarIs = m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible();
    bool hBarIs = m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible();
    if (vBarWas == vBarIs && hBarWas == hBarIs && oldPos.cx == m_szScrollPos.cx && oldPos.cy == m_szScrollPos.cy)
      break;
  }
  // A bar shown or hidden above marked this container stale; its layout is done.
  m_bUpdateNeeded = false;
  if (needInvalidate) Invalidate();
}

void CContainerUI::Move(SIZE offset, bool needInvalidate) {
  // Shifted in place: SetPos of a container that only moved comes back here.
  if (needInvalidate) Invalidate();
  m_rcItem.left += offset.cx;
  m_rcItem.right += offset.cx;
  m_rcItem.top += offset.cy;
  m_rcItem.bottom += offset.cy;
  if (needInvalidate) Invalidate();
  // Children and bars move by the same offset without a new layout. They pass false because the
  // container has already invalidated its own area.
  for (auto& item : m_items) item->Move(offset, false);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->Move(offset, false);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->Move(offset, false);
}

void CContainerUI::SetFloatPos(CControlUI* child) {
  // A float child is placed by its fixed offset from the container's top-left corner. The scroll
  // position and the inset play no part.
  SIZE xy = child->GetFixedXY();
  int w = child->GetFixedWidth(), h = child->GetFixedHeight();
  RECT rc{m_rcItem.left + xy.cx, m_rcItem.top + xy.cy, 0, 0};
  // No size given: reach to the parent's far edges.
  rc.right = w > 0 ? rc.left + w : m_rcItem.right;
  // Example: a parent spanning 0 to 200 and a child with x 10 and no width gives a child spanning
  // 10 to 200.
  rc.bottom = h > 0 ? rc.top + h : m_rcItem.bottom;
  child->SetPos(rc, false);
}

SIZE CContainerUI::LayoutChildren(RECT rc) {
  // This default layout lays every visible child over the whole inner area, so children overlap.
  // Each is offset only by its padding and the scroll position.
  SIZE needed{};
  m_stacked.clear();
  for (auto& item : m_items) {
    CControlUI* c = item.get();
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(c);
      continue;
    }
    RECT pad = c->GetPadding();
    SIZE avail{rc.right - rc.left - pad.left - pad.right, rc.bottom - rc.top - pad.top - pad.bottom};
    SIZE sz = c->EstimateSize(avail);
    // An estimate of zero in an axis means the child fills the available space in that axis.
    if (sz.cx == 0) sz.cx = avail.cx;
    if (sz.cy == 0) sz.cy = avail.cy;
    sz.cx = Clamp(sz.cx, c->GetMinWidth(), c->GetMaxWidth());
    sz.cy = Clamp(sz.cy, c->GetMinHeight(), c->GetMaxHeight());
    // The scroll position is subtracted, so scrolled content moves up and to the left.
    int x = rc.left + pad.left - m_szScrollPos.cx, y = rc.top + pad.top - m_szScrollPos.cy;
    c->SetPos(RECT{x, y, x + sz.cx, y + sz.cy}, false);
    // The needed size is the largest child plus its padding. ProcessScrollBar turns it into the
    // scroll range.
    needed.cx = std::max(needed.cx, pad.left + sz.cx + pad.right);
    needed.cy = std::max(needed.cy, pad.top + sz.cy + pad.bottom);
  }
  // Overlaid children are not stacked, so the stacked list is left empty and marked invalid, and
  // PaintStacked paints every child.
  m_bStackedValid = false;
  return needed;
}

SIZE CContainerUI::LayoutStack(RECT rc, bool vertical) {
  // Axis helpers: "main" is the stacking direction, "cross" the other one.
  auto mainOf = [vertical](SIZE s) { return vertical ? s.cy : s.cx; };
  auto crossOf = [vertical](SIZE s) { return vertical ? s.cx : s.cy; };
  auto minMain = [vertical](CControlUI* c) { return vertical ? c->GetMinHeight() : c->GetMinWidth(); };
  auto maxMain = [vertical](CControlUI* c) { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); };
  auto minCross = [vertical](CControlUI* c) { return vertical ? c->GetMinWidth() : c->GetMinHeight(); };
  auto maxCross = [vertical](CControlUI* c) { return vertical ? c->GetMaxWidth() : c->GetMaxHeight(); };
  auto padBefore = [vertical](const RECT& p) { return vertical ? p.top : p.left; };
  auto padAfter = [vertical](const RECT& p) { return vertical ? p.bottom : p.right; };
  auto crossBefore = [vertical](const RECT& p) { return vertical ? p.left : p.top; };
  auto crossAfter = [vertical](const RECT& p) { return vertical ? p.right : p.bottom; };

  const SIZE avail{rc.right - rc.left, rc.bottom - rc.top};
  const int availMain = mainOf(avail), availCross = crossOf(avail);

  // main and cross are a child's sizes along the two axes. stretch marks a child whose estimated
  // main size was zero; its size is shared out below.
  struct Slot {
    CControlUI* c;
    int main;
    int cross;
    bool stretch;
  };
  std::vector<Slot> slots;
  slots.reserve(m_items.size());
  // Sums are 64-bit: many large children must not overflow.
  long long fixedTotal = 0;
  for (auto& item : m_items) {
    CControlUI* c = item.get();
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(c);
      continue;
    }
    RECT pad = c->GetPadding();
    SIZE sz = c->EstimateSize(avail);
    // A zero main estimate marks the child as stretch. Its size is settled by the sharing loop,
    // and it is not clamped here.
    Slot s{c, mainOf(sz), crossOf(sz), mainOf(sz) == 0};
    if (!s.stretch) {
      s.main = Clamp(s.main, minMain(c), maxMain(c));
      fixedTotal += s.main;
    }
    // Padding counts toward the fixed total for stretch children too.
    fixedTotal += static_cast<long long>(padBefore(pad)) + padAfter(pad);
    slots.push_back(s);
  }
  // n children have n-1 gaps of m_iChildPadding between them.
  if (slots.size() > 1) fixedTotal += static_cast<long long>(slots.size() - 1) * m_iChildPadding;

  // Share the rest among the stretch children; one held at its min or max leaves the
  // others to share what remains.
  long long remaining = std::max(0LL, availMain - fixedTotal);
  std::vector<Slot*> open;
  for (auto& s : slots)
    if (s.stretch) open.push_back(&s);
  bool settled = false;
  // Each pass divides what remains equally. The first child whose minimum or maximum rejects that
  // share is fixed at the bound and dropped, and the division repeats. Example: 200 left and two
  // stretch children, one with a maximum of 60: it gets 60, and the other gets the remaining 140.
  while (!open.empty() && !settled) {
    settled = true;
    long long share = remaining / static_cast<long long>(open.size());
    for (size_t i = 0; i < open.size(); ++i) {
      Slot* s = open[i];
      int lo = minMain(s->c), hi = maxMain(s->c);
      if (share < lo || share > hi) {
        s->main = share < lo ? lo : hi;
        remaining = std::max(0LL, remaining - s->main);
        open.erase(open.begin() + static_cast<long>(i));
        settled = false;
        break;
      }
    }
    if (settled) {
      // The last one takes the pixels the division left over.
      for (size_t i = 0; i < open.size(); ++i)
        open[i]->main = static_cast<int>(
            i + 1 == open.size() ? remaining - share * static_cast<long long>(open.size() - 1) : share);
    }
  }

  // Positions far outside any screen are pinned, so the int rectangles stay valid.
  auto pin = [](long long v) { return static_cast<int>(std::clamp(v, -1000000000LL, 1000000000LL)); };
  m_stacked.clear();
  m_stacked.reserve(slots.size());
  // Children start at the near edge minus the scroll position along the stacking axis.
  long long pos = (vertical ? rc.top - m_szScrollPos.cy : rc.left - m_szScrollPos.cx);
  const int crossStart = vertical ? rc.left - m_szScrollPos.cx : rc.top - m_szScrollPos.cy;
  int neededCross = 0;
  const long long start = pos;
  for (size_t i = 0; i < slots.size(); ++i) {
    Slot& s = slots[i];
    RECT pad = s.c->GetPadding();
    int cross = s.cross;
    // A zero cross size fills the available cross space minus the child's cross padding.
    if (cross == 0) cross = availCross - crossBefore(pad) - crossAfter(pad);
    cross = Clamp(cross, minCross(s.c), maxCross(s.c));
    pos += padBefore(pad);
    int c0 = crossStart + crossBefore(pad);
    int p0 = pin(pos), p1 = pin(pos + s.main);
    RECT r = vertical ? RECT{c0, p0, c0 + cross, p1} : RECT{p0, c0, p1, c0 + cross};
    s.c->SetPos(r, false);
    // m_stacked holds the children in layout order, which is the order PaintStacked's binary
    // search depends on.
    m_stacked.push_back(s.c);
    pos += s.main + padAfter(pad);
    if (i + 1 < slots.size()) pos += m_iChildPadding;
    neededCross = std::max(neededCross, crossBefore(pad) + cross + crossAfter(pad));
  }
  m_bStackedValid = true;
  // The needed main size runs from the first child's start to the end of the last child's padding.
  // The scroll offset appears in both ends and cancels out.
  int neededMain = pin(pos - start);
  return vertical ? SIZE{neededCross, neededMain} : SIZE{neededMain, neededCross};
}

void CContainerUI::ProcessScrollBar(RECT rc, SIZE needed) {
  m_szContent = needed;
  int viewW = rc.right - rc.left, viewH = rc.bottom - rc.top;
  // The range is only the content's overflow beyond the view, and only on enabled axes: 500 of
  // content in a 200 view gives 300, and a disabled axis gives 0.
  SIZE range{m_bHScrollEnabled ? std::max(0, needed.cx - viewW) : 0,
             m_bVScrollEnabled ? std::max(0, needed.cy - viewH) : 0};
  m_szScrollRange = range;
  // The scroll position is clamped into the new range, and non-float children move by the
  // difference. A position of 300 with a new range of 100 moves them down by 200.
  SIZE pos{Clamp(m_szScrollPos.cx, 0, range.cx), Clamp(m_szScrollPos.cy, 0, range.cy)};
  if (pos.cx != m_szScrollPos.cx || pos.cy != m_szScrollPos.cy) {
    SIZE offset{m_szScrollPos.cx - pos.cx, m_szScrollPos.cy - pos.cy};
    m_szScrollPos = pos;
    for (auto& item : m_items)
      if (!item->IsFloat()) item->Move(offset, false);
  }
  // A bar is shown only when its range is positive. It lies along the inset's right or bottom edge
  // and is placed without regard to the other bar.
  auto placeBar = [&](std::unique_ptr<CControlUI>& bar, bool vertical) {
    IScrollBarUI* iface = AsBar(bar);
    if (!iface) return;
    int r = vertical ? range.cy : range.cx;
    bar->SetVisible(r > 0);
    iface->SetScrollRange(r);
    iface->SetScrollPos(vertical ? m_szScrollPos.cy : m_szScrollPos.cx);
    int t = iface->GetThickness();
    RECT outer{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
               m_rcItem.bottom - m_rcInset.bottom};
    if (vertical)
      bar->SetPos(RECT{outer.right - t, outer.top, outer.right, outer.bottom}, false);
    else
      bar->SetPos(RECT{outer.left, outer.bottom - t, outer.right, outer.bottom}, false);
  };
  placeBar(m_pVerticalScrollBar, true);
  placeBar(m_pHorizontalScrollBar, false);
}

void CContainerUI::SetScrollPos(SIZE pos) {
  // The position is clamped into the range, so LineDown at the bottom does nothing and returns
  // early.
  pos.cx = Clamp(pos.cx, 0, m_szScrollRange.cx);
  pos.cy = Clamp(pos.cy, 0, m_szScrollRange.cy);
  if (pos.cx == m_szScrollPos.cx && pos.cy == m_szScrollPos.cy) return;
  SIZE offset{m_szScrollPos.cx - pos.cx, m_szScrollPos.cy - pos.cy};
  m_szScrollPos = pos;
  // Only non-float children scroll; float children stay fixed relative to the container.
  for (auto& item : m_items)
    if (!item->IsFloat()) item->Move(offset, false);
  if (auto* bar = AsBar(m_pVerticalScrollBar)) bar->SetScrollPos(pos.cy);
  if (auto* bar = AsBar(m_pHorizontalScrollBar)) bar->SetScrollPos(pos.cx);
  Invalidate();
}

void CContainerUI::LineUp() { SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy - m_nScrollLineSize}); }
void CContainerUI::LineDown() { SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy + m_nScrollLineSize}); }
void CContainerUI::LineLeft() { SetScrollPos(SIZE{m_szScrollPos.cx - m_nScrollLineSize, m_szScrollPos.cy}); }
void CContainerUI::LineRight() { SetScrollPos(SIZE{m_szScrollPos.cx + m_nScrollLineSize, m_szScrollPos.cy}); }
void CContainerUI::PageUp() {
  RECT in = GetInnerRect();
  // A page is the inner height, but never less than one line.
  SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy - std::max(m_nScrollLineSize, in.bottom - in.top)});
}
void CContainerUI::PageDown() {
  RECT in = GetInnerRect();
  SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy + std::max(m_nScrollLineSize, in.bottom - in.top)});
}
void CContainerUI::HomeUp() { SetScrollPos(SIZE{m_szScrollPos.cx, 0}); }
void CContainerUI::EndDown() { SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollRange.cy}); }

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
  // A product that is not an IScrollBarUI is dropped. A new bar starts hidden, and
  // ProcessScrollBar shows it once there is a range.
  auto make = [this](std::unique_ptr<CControlUI>& bar, bool on, bool isHorizontal) {
    if (on && !bar && Factory()) {
      bar = Factory()(*this, isHorizontal);
      if (bar && !AsBar(bar)) bar.reset();  // not a scroll bar: ignore it
      if (bar) {
        bar->SetManager(m_pManager, this, m_pManager != nullptr);
        bar->SetVisible(false);
      }
    } else if (!on && bar) {
      // A bar being turned off goes to delayed cleanup, like a removed child.
      CPaintManagerUI* manager = m_pManager;
      bar->SetManager(nullptr, nullptr, false);
      if (manager)
        manager->AddDelayedCleanup(std::move(bar));
      bar.reset();
    }
  };
  // The flags are set even when no factory exists, so the range is still computed and the wheel
  // still scrolls without a bar.
  m_bVScrollEnabled = vertical;
  m_bHScrollEnabled = horizontal;
  make(m_pVerticalScrollBar, vertical, false);
  make(m_pHorizontalScrollBar, horizontal, true);
  NeedUpdate();
}

void CContainerUI::EnsureVisible(CControlUI* control) {
  // Only controls inside this container are considered; any other control is ignored.
  if (!control || !IsAncestorOf(control)) return;
  RECT view = GetInnerRect(), rc = control->GetPos();
  SIZE pos = m_szScrollPos;
  if (rc.top < view.top) pos.cy -= view.top - rc.top;
  else if (rc.bottom > view.bottom) pos.cy += std::min(rc.bottom - view.bottom, rc.top - view.top);
  if (rc.left < view.left) pos.cx -= view.left - rc.left;
  else if (rc.right > view.right) pos.cx += std::min(rc.right - view.right, rc.left - view.left);
  // SetScrollPos clamps the result, so the scroll never goes past the range.
  SetScrollPos(pos);
}

void CContainerUI::DoPaint(cairo_t* cr, const RECT& rcPaint) {
  RECT clip;
  // Nothing is painted when the paint area misses this container.
  if (!IntersectRect(clip, rcPaint, m_rcItem)) return;
  cairo_save(cr);
  bool round = m_cxyBorderRound.cx > 0 && m_cxyBorderRound.cy > 0;
  // A rounded container clips to its whole rounded shape; otherwise the clip is the intersection
  // with the paint area.
  if (round)
    AddRoundRectPath(cr, m_rcItem.left, m_rcItem.top, GetWidth(), GetHeight(), m_cxyBorderRound.cx / 2.0,
                     m_cxyBorderRound.cy / 2.0);
  else
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  cairo_clip(cr);
  PaintBkColor(cr);
  PaintBkImage(cr);
  PaintStatusImage(cr);
  PaintText(cr);

  // Non-float children are clipped further to the inner rectangle, so they never draw over the
  // inset or the bars.
  RECT inner = GetInnerRect(), innerClip;
  if (IntersectRect(innerClip, clip, inner)) {
    cairo_save(cr);
    cairo_rectangle(cr, innerClip.left, innerClip.top, innerClip.right - innerClip.left, innerClip.bottom - innerClip.top);
    cairo_clip(cr);
    PaintChildren(cr, innerClip);
    cairo_restore(cr);
  }
  // Float children may lie anywhere on the container, inset included.
  for (auto& item : m_items)
    if (item->IsFloat() && item->IsVisible()) item->DoPaint(cr, clip);
  // Bars are painted after the children, so they sit on top.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) m_pVerticalScrollBar->DoPaint(cr, clip);
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) m_pHorizontalScrollBar->DoPaint(cr, clip);
  // The border is painted last, over the children and bars.
  PaintBorder(cr);
  cairo_restore(cr);
}

void CContainerUI::PaintChildren(cairo_t* cr, const RECT& rcPaint) {
  for (auto& item : m_items) {
    CControlUI* c = item.get();
    if (c->IsFloat() || !c->IsVisible()) continue;
    RECT tmp;
    // Children that miss the paint area are skipped. Those that touch it get the whole rcPaint.
    if (IntersectRect(tmp, rcPaint, c->GetPos())) c->DoPaint(cr, rcPaint);
  }
}

void CContainerUI::PaintStacked(cairo_t* cr, const RECT& rcPaint, bool vertical) {
  // With no valid stacked list, for example after LayoutChildren or a reorder, every child is
  // painted.
  if (!m_bStackedValid) {
    CContainerUI::PaintChildren(cr, rcPaint);
    return;
  }
  const int lo = vertical ? rcPaint.top : rcPaint.left;
  const int hi = vertical ? rcPaint.bottom : rcPaint.right;
  // Stacked children are in increasing order along the axis: skip to the first one
  // whose far edge passes the paint area's near edge.
  auto first = std::partition_point(m_stacked.begin(), m_stacked.end(), [&](CControlUI* c) {
    const RECT& r = c->GetPos();
    return (vertical ? r.bottom : r.right) <= lo;
  });
  for (auto it = first; it != m_stacked.end(); ++it) {
    CControlUI* c = *it;
    const RECT& r = c->GetPos();
    // Once a child starts past the paint area, every later child does too, so the loop stops.
    if ((vertical ? r.top : r.left) >= hi) break;
    if (!c->IsVisible()) continue;
    c->DoPaint(cr, rcPaint);
  }
}

void CContainerUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SCROLLWHEEL) {
    // The wheel scrolls vertically when it can, and horizontally otherwise. When neither axis has
    // a range, the event goes to CControlUI.
    if (m_bVScrollEnabled && m_szScrollRange.cy > 0) {
      if (event.wParam == SB_LINEUP) LineUp();
      else LineDown();
      return;
    }
    if (m_bHScrollEnabled && m_szScrollRange.cx > 0) {
      if (event.wParam == SB_LINEUP) LineLeft();
      else LineRight();
      return;
    }
  }
  CControlUI::DoEvent(event);
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  if (!IsVisible() || !PtInRect(m_rcItem, pt)) return nullptr;
  if (m_bMouseChildEnabled) {
    // Hit order: bars first, then float children, then non-float ones. Children are tried from
    // last to first, so later ones win.
    for (auto* bar : {m_pVerticalScrollBar.get(), m_pHorizontalScrollBar.get()})
      if (bar)
        if (CControlUI* hit = bar->FindControlAt(pt)) return hit;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
      if ((*it)->IsFloat())
        if (CControlUI* hit = (*it)->FindControlAt(pt)) return hit;
    // Non-float children are tried only inside the inner rectangle, so content scrolled under the
    // inset or a bar cannot be hit there.
    if (PtInRect(GetInnerRect(), pt)) {
      for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (!(*it)->IsFloat())
          if (CControlUI* hit = (*it)->FindControlAt(pt)) return hit;
    }
  }
  // When nothing inside takes the point, the container takes it itself, but only if its own mouse
  // handling is enabled.
  return m_bMouseEnabled ? this : nullptr;
}

}  // namespace dui
