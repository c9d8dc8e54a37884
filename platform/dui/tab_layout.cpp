// The page-switching layout.
#include "dui/tab_layout.h"

#include <algorithm>

#include "dui/skin_parser.h"

namespace dui {

DUI_REGISTER_CONTROL(TabLayout, CTabLayoutUI);

std::string_view CTabLayoutUI::GetClass() const { return "TabLayout"; }

void* CTabLayoutUI::GetInterface(std::string_view name) {
  // Answers the "TabLayout" interface with this object and leaves every other name to the
  // container, so lookups for base interfaces still work.
  return name == "TabLayout" ? static_cast<CTabLayoutUI*>(this) : CContainerUI::GetInterface(name);
}

const AttributeTable& CTabLayoutUI::StaticAttributes() {
  static const AttributeTable table =
      AttributeTable::Derive(CContainerUI::StaticAttributes())
          .AddRaw("selectedid", [](CControlUI& c, std::string_view v, std::string*) {
            int n = 0;
            // Text that does not parse, or a negative number, fails the attribute instead of
            // storing a negative selection.
            if (!ParseInt(v, n) || n < 0) return false;
            static_cast<CTabLayoutUI&>(c).SetSelectedId(n);
            return true;
          });
  return table;
}

const AttributeTable& CTabLayoutUI::GetAttributeTable() const { return StaticAttributes(); }

// An existing page is shown at once; otherwise the index waits in m_iCurSel until AddAt places
// that page, e.g. selectedid 2 with no pages yet shows the third page added.
void CTabLayoutUI::SetSelectedId(int index) {
  // Pages usually arrive after the attribute: remember the choice for Add.
  if (index < GetCount())
    SelectItem(index);
  else
    m_iCurSel = index;
}

bool CTabLayoutUI::Add(std::unique_ptr<CControlUI> control) { return AddAt(std::move(control), GetCount()); }

bool CTabLayoutUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
  CControlUI* raw = control.get();
  // A selection made before its page existed (selectedid in a skin) is still pending.
  bool shownBefore = m_iCurSel >= 0 && m_iCurSel < GetCount();
  if (!CContainerUI::AddAt(std::move(control), index)) return false;
  // Example: page 1 shown and a page inserted at 0 moves the shown page to index 2, so m_iCurSel
  // follows it and the new page stays hidden.
  if (shownBefore && index <= m_iCurSel) ++m_iCurSel;  // the shown page moved on
  // With no pending choice, the first page added to an empty layout becomes the shown one.
  if (m_iCurSel < 0) m_iCurSel = 0;
  raw->SetVisible(index == m_iCurSel);
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
  // The index is taken before removal, while the control is still in the container.
  int index = GetItemIndex(control);
  if (!CContainerUI::Remove(control)) return false;
  if (GetCount() == 0) {
    m_iCurSel = -1;
  } else if (index < m_iCurSel) {
    --m_iCurSel;
  } else if (index == m_iCurSel) {
    // The shown page was removed, so the page that took its index is shown, or the last one: with
    // three pages and page 2 removed, page 1 is shown.
    SelectItem(std::min(m_iCurSel, GetCount() - 1));
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  CContainerUI::RemoveAll();
  m_iCurSel = -1;
}

bool CTabLayoutUI::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  m_iCurSel = index;
  // Each page except index is hidden; NeedUpdate then asks for a relayout and Invalidate for a
  // repaint.
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
  NeedUpdate();
  Invalidate();
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* page) { return SelectItem(GetItemIndex(page)); }

SIZE CTabLayoutUI::LayoutChildren(RECT rc) {
  m_stacked.clear();
  m_bStackedValid = false;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = GetItemAt(i);
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(c);
      continue;
    }
    RECT pad = c->GetPadding();
    RECT r{rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom};
    SIZE sz = c->EstimateSize(SIZE{r.right - r.left, r.bottom - r.top});
    // A zero estimate fills the padded area: rc {0,0,200,100} with padding 5 on each side gives r
    // {5,5,195,95}, and an estimate of {0,40} gives w 190 and h 40.
    int w = sz.cx > 0 ? sz.cx : r.right - r.left, h = sz.cy > 0 ? sz.cy : r.bottom - r.top;
    // Taking the larger of min and max as the upper bound keeps std::clamp's low bound no greater
    // than its high bound, even when the max is below the min.
    w = std::clamp(w, c->GetMinWidth(), std::max(c->GetMinWidth(), c->GetMaxWidth()));
    h = std::clamp(h, c->GetMinHeight(), std::max(c->GetMinHeight(), c->GetMaxHeight()));
    c->SetPos(RECT{r.left, r.top, r.left + w, r.top + h}, false);
  }
  return SIZE{};
}

}  // namespace dui
