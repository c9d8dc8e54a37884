/*
 * Builds a tree out of list rows: each CTreeNodeUI is a row in a CTreeViewUI's list body, and its
 * children are rows placed after its last descendant. A node tracks its parent, its placed
 * children in m_children and, before it joins a tree, children it owns in m_pending;
 * CTreeViewUI::InsertNode links a node to the tree, sets its visibility from its ancestors and
 * then places its pending children recursively. Toggling the folder button calls SetExpand, which
 * updates descendant visibility, and SetExpand sets the button back through COptionUI::Selected so
 * the two do not call each other in a loop. CTreeViewUI::Remove takes out a subtree from the last
 * child down before the node itself. Skin style names for the folder and check box wait in strings
 * until the node has a paint manager.
 */
#include "dui/tree_view.h"

#include <algorithm>
#include <cmath>

#include "dui/paint_manager.h"
#include "dui/render.h"

namespace dui {

// ---- CTreeFolderButtonUI ----------------------------------------------------------

std::string_view CTreeFolderButtonUI::GetClass() const { return "TreeFolderButton"; }

void CTreeFolderButtonUI::Selected(bool selected, bool triggerEvent) {
  COptionUI::Selected(selected, triggerEvent);
  // SetExpand returns early when the state is unchanged, so this does nothing when SetExpand
  // itself moved the button.
  if (m_pNode) m_pNode->SetExpand(IsSelected());
}

void CTreeFolderButtonUI::PaintStatusImage(cairo_t* cr) {
  // A node without children shows no folder mark.
  if (m_pNode && !m_pNode->IsHasChild()) return;
  if (!GetNormalImage().IsEmpty() || !GetSelectedImage().IsEmpty()) {
    CCheckBoxUI::PaintStatusImage(cr);
    return;
  }
  // A chevron: right when collapsed, down (in the school's orange) when expanded.
  double cx = (m_rcItem.left + m_rcItem.right) / 2.0, cy = (m_rcItem.top + m_rcItem.bottom) / 2.0;
  // A quarter of the shorter side, at least 2: a 16 by 16 button gives r = 4.
  double r = std::max(2.0, std::min(GetWidth(), GetHeight()) / 4.0);
  // save/restore keeps this path's colour and line settings out of later painting, and new_path
  // drops any path left over.
  cairo_save(cr);
  cairo_new_path(cr);
  if (IsSelected()) {
    // Expanded: points (cx-4, cy-2), (cx, cy+2), (cx+4, cy-2) for r = 4, a chevron pointing down.
    cairo_move_to(cr, cx - r, cy - r / 2);
    cairo_line_to(cr, cx, cy + r / 2);
    cairo_line_to(cr, cx + r, cy - r / 2);
    SetSourceColor(cr, 0xFFFF854D);
  } else {
    // Collapsed: (cx-2, cy-4), (cx+2, cy), (cx-2, cy+4) for r = 4, a chevron pointing right, in a
    // different colour when hot.
    cairo_move_to(cr, cx - r / 2, cy - r);
    cairo_line_to(cr, cx + r / 2, cy);
    cairo_line_to(cr, cx - r / 2, cy + r);
    SetSourceColor(cr, (m_uButtonState & UISTATE_HOT) ? 0xFF4D4D4D : 0xFF999999);
  }
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// ---- CTreeNodeUI ---------------------------------------------------------------------

CTreeNodeUI::CTreeNodeUI() {
  SetFixedHeight(32);
  // The indent, folder and check box take rows 0, 1 and 2 through the base AddAt, which bypasses
  // this class's AddAt that forces index 3 or more.
  auto indent = std::make_unique<CControlUI>();
  // Level 0 has no indent, so the spacer starts hidden.
  indent->SetVisible(false);
  indent->SetMouseEnabled(false);
  m_pIndent = indent.get();
  CListContainerElementUI::AddAt(std::move(indent), 0);

  auto folder = std::make_unique<CTreeFolderButtonUI>(this);
  folder->SetFixedWidth(16);
  folder->SetFixedHeight(16);
  // The base Selected marks the button expanded without an event and without SetExpand, matching
  // m_bExpanded's start value.
  folder->COptionUI::Selected(true, false);  // nodes start expanded
  m_pFolder = folder.get();
  CListContainerElementUI::AddAt(std::move(folder), 1);

  auto check = std::make_unique<CCheckBoxUI>();
  check->SetFixedWidth(16);
  check->SetFixedHeight(16);
  // Hidden until a tree or the "visiblecheckbtn" attribute shows it.
  check->SetVisible(false);
  m_pCheck = check.get();
  CListContainerElementUI::AddAt(std::move(check), 2);
}

CTreeNodeUI::~CTreeNodeUI() = default;

std::string_view CTreeNodeUI::GetClass() const { return "TreeNode"; }

const AttributeTable& CTreeNodeUI::StaticAttributes() {
  // The folder and check box take an attribute list of their own, or the name of a
  // skin style (<Default name="..." value="..."/>) that holds one.
  auto list = [](bool folder) {
    // A value without '=' is a style name, e.g. folderattr="mystyle", applied at once when the
    // node has a manager and otherwise kept for SetManager; a value with '=' is an attribute list
    // applied straight to the button.
    return [folder](CControlUI& c, std::string_view v, std::string* error) {
      auto& node = static_cast<CTreeNodeUI&>(c);
      if (v.find('=') == std::string_view::npos) {
        std::string& style = folder ? node.m_folderStyle : node.m_checkStyle;
        style = std::string(v);
        return node.ApplyNamedStyles(error);
      }
      CControlUI* target = folder ? static_cast<CControlUI*>(node.m_pFolder) : static_cast<CControlUI*>(node.m_pCheck);
      if (target->ApplyAttributeList(v)) return true;
      if (error) *error = folder ? "the folder button refused part of the list" : "the check box refused part of the list";
      return false;
    };
  };
  // "innerstyle": an attribute list for the node itself, quotes written as &quot;.
  auto inner = [](CControlUI& c, std::string_view v, std::string* error) {
    std::string list;
    list.reserve(v.size());
    // Each "&quot;" becomes '"', e.g. text=&quot;A&quot; becomes text="A"; near the end substr
    // returns fewer than 6 characters, which cannot match, so the rest is copied as is.
    for (size_t i = 0; i < v.size();) {
      if (v.substr(i, 6) == "&quot;") {
        list += '"';
        i += 6;
      } else {
        list += v[i++];
      }
    }
    if (c.ApplyAttributeList(list)) return true;
    if (error) *error = "the node refused part of its inner style";
    return false;
  };
  // Built once on first use, from the base list element's table plus the node's own attributes.
  static const AttributeTable table =
      AttributeTable::Derive(CListContainerElementUI::StaticAttributes())
          .AddRaw("folderattr", list(true))
          .AddRaw("checkboxattr", list(false))
          .AddRaw("innerstyle", inner)
          .Add("visiblefolderbtn", &ParseBool, &CTreeNodeUI::SetVisibleFolderBtn)
          .Add("visiblecheckbtn", &ParseBool, &CTreeNodeUI::SetVisibleCheckBtn)
          .Add("expand", &ParseBool, &CTreeNodeUI::SetExpand)
          .Add("indentwidth", &ParseInt, &CTreeNodeUI::SetIndentWidth);
  return table;
}

const AttributeTable& CTreeNodeUI::GetAttributeTable() const { return StaticAttributes(); }

SIZE CTreeNodeUI::LayoutChildren(RECT rc) {
  SIZE needed = CListContainerElementUI::LayoutChildren(rc);
  for (CControlUI* c : {static_cast<CControlUI*>(m_pFolder), static_cast<CControlUI*>(m_pCheck)}) {
    if (!c->IsVisible()) continue;
    RECT pos = c->GetPos();
    int h = pos.bottom - pos.top;
    // Centres vertically while keeping the base layout's left and right: a row from 0 to 32 with a
    // 16 high button puts it at 8 to 24.
    int top = rc.top + (rc.bottom - rc.top - h) / 2;
    c->SetPos(RECT{pos.left, top, pos.right, top + h}, false);
  }
  return needed;
}

bool CTreeNodeUI::Add(std::unique_ptr<CControlUI> control) {
  if (dynamic_cast<CTreeNodeUI*>(control.get())) {
    // The pointer is released and rewrapped so ownership passes to the typed pointer without
    // copying the node.
    return AddChildNode(std::unique_ptr<CTreeNodeUI>(static_cast<CTreeNodeUI*>(control.release())));
  }
  return CListContainerElementUI::Add(std::move(control));
}

bool CTreeNodeUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
  // A child node ignores index, since its row is decided by the tree.
  if (dynamic_cast<CTreeNodeUI*>(control.get())) return Add(std::move(control));
  // Own controls stay after the indent, folder and check box.
  return CListContainerElementUI::AddAt(std::move(control), std::max(index, 3));
}

bool CTreeNodeUI::AddChildNode(std::unique_ptr<CTreeNodeUI> child) {
  if (!child) return false;
  // Level and indent are set before placement, so InsertNode sees the final level.
  child->SetParentNode(this, m_nLevel + 1);
  if (!m_pTreeView) {
    // Not yet in a tree, so the node keeps ownership until InsertNode drains m_pending.
    m_pending.push_back(std::move(child));
    return true;
  }
  // The position is found before the child joins m_children; otherwise LastDescendant would return
  // the child itself, which is not yet a row. Example: this node at row 2 with a child at 3 and a
  // grandchild at 4 puts the new child at 5.
  int at = m_pTreeView->GetItemIndex(LastDescendant()) + 1;
  m_children.push_back(child.get());
  return m_pTreeView->InsertNode(std::move(child), at);
}

bool CTreeNodeUI::RemoveChildNode(CTreeNodeUI* child) {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  // A placed child leaves through the tree, which also takes it out of m_children.
  if (it != m_children.end()) return m_pTreeView ? m_pTreeView->Remove(child) : false;
  auto pending = std::find_if(m_pending.begin(), m_pending.end(), [child](auto& p) { return p.get() == child; });
  if (pending == m_pending.end()) return false;
  // Erasing the pending entry destroys the child and its own pending children.
  m_pending.erase(pending);
  return true;
}

CTreeNodeUI* CTreeNodeUI::GetChildNode(int index) const {
  if (index < 0) return nullptr;
  // Placed children come first, then pending ones: with 2 placed and 1 pending, index 2 gives
  // m_pending[0] and index 3 gives null.
  if (index < static_cast<int>(m_children.size())) return m_children[index];
  index -= static_cast<int>(m_children.size());
  return index < static_cast<int>(m_pending.size()) ? m_pending[index].get() : nullptr;
}

CTreeNodeUI* CTreeNodeUI::LastDescendant() {
  CTreeNodeUI* node = this;
  while (!node->m_children.empty()) node = node->m_children.back();
  return node;
}

void CTreeNodeUI::SetTreeView(CTreeViewUI* tree) {
  m_pTreeView = tree;
  if (tree) {
    // The folder shows only when both the node and the tree allow it; the check box follows the
    // tree alone.
    m_pFolder->SetVisible(m_bFolderVisible && tree->IsVisibleFolderBtn());
    m_pCheck->SetVisible(tree->IsVisibleCheckBtn());
  }
}

void CTreeNodeUI::SetParentNode(CTreeNodeUI* parent, int level) {
  m_pParentNode = parent;
  m_nLevel = level;
  UpdateIndent();
  // Levels pass down the whole subtree, so a grandchild gets level + 2 and its indent is updated.
  for (auto* child : m_children) child->SetParentNode(this, level + 1);
  for (auto& child : m_pending) child->SetParentNode(this, level + 1);
}

void CTreeNodeUI::SetIndentWidth(int width) {
  m_nIndentWidth = std::max(0, width);
  UpdateIndent();
}

void CTreeNodeUI::UpdateIndent() {
  // Example: level 2 with width 16 gives a 32 pixel indent.
  int width = m_nLevel * m_nIndentWidth;
  // A zero fixed width would stretch: no indent is a hidden spacer.
  if (width > 0) m_pIndent->SetFixedWidth(width);
  m_pIndent->SetVisible(width > 0);
}

bool CTreeNodeUI::IsShownInTree() const {
  // Walks every ancestor, so a root node is always shown.
  for (const CTreeNodeUI* p = m_pParentNode; p; p = p->m_pParentNode)
    if (!p->m_bExpanded) return false;
  return true;
}

void CTreeNodeUI::ApplySubtreeVisibility() {
  // Children show only when this node is itself shown and expanded; the recursion hides all
  // descendants of a collapsed node and, on expanding, shows those whose own ancestors are all
  // expanded.
  bool shown = IsShownInTree() && m_bExpanded;
  for (auto* child : m_children) {
    child->SetVisible(shown);
    child->ApplySubtreeVisibility();
  }
}

void CTreeNodeUI::SetExpand(bool expand) {
  // Returning here also ends the round trip through the folder button's Selected.
  if (m_bExpanded == expand) return;
  m_bExpanded = expand;
  if (m_pFolder->IsSelected() != expand) m_pFolder->COptionUI::Selected(expand, false);
  ApplySubtreeVisibility();
}

bool CTreeNodeUI::IsCheck() const { return m_pCheck->GetCheck(); }

void CTreeNodeUI::SetCheck(bool check) {
  m_pCheck->SetCheck(check, false);
  // Placed children follow the parent's check, recursively; pending children are not touched.
  for (auto* child : m_children) child->SetCheck(check);
}

void CTreeNodeUI::SetVisibleFolderBtn(bool visible) {
  m_bFolderVisible = visible;
  // With no tree the node's own flag decides.
  m_pFolder->SetVisible(visible && (!m_pTreeView || m_pTreeView->IsVisibleFolderBtn()));
}

void CTreeNodeUI::SetVisibleCheckBtn(bool visible) { m_pCheck->SetVisible(visible); }

void CTreeNodeUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CListContainerElementUI::SetManager(manager, parent, init);
  // Applies any style names that were waiting for a manager.
  ApplyNamedStyles(nullptr);
}

bool CTreeNodeUI::ApplyNamedStyles(std::string* error) {
  // A node built from a template meets its window's styles only when it joins the window.
  if (!m_pManager) return true;
  bool ok = true;
  for (auto [style, target] : {std::pair{&m_folderStyle, static_cast<CControlUI*>(m_pFolder)},
                               std::pair{&m_checkStyle, static_cast<CControlUI*>(m_pCheck)}}) {
    if (style->empty()) continue;
    const std::string* list = m_pManager->GetDefaultAttributeList(*style);
    // A name that is missing from the skin, or whose list the button refuses, fails; the error
    // keeps the last failing name.
    if (!list || !target->ApplyAttributeList(*list)) {
      if (error) *error = "no usable skin style '" + *style + "'";
      ok = false;
    }
    // The name is cleared even on failure, so it is not applied again at the next SetManager.
    style->clear();
  }
  return ok;
}

// ---- CTreeViewUI ---------------------------------------------------------------------

CTreeViewUI::CTreeViewUI() = default;

std::string_view CTreeViewUI::GetClass() const { return "TreeView"; }

const AttributeTable& CTreeViewUI::StaticAttributes() {
  static const AttributeTable table = AttributeTable::Derive(CListUI::StaticAttributes())
                                          .Add("visiblefolderbtn", &ParseBool, &CTreeViewUI::SetVisibleFolderBtn)
                                          .Add("visiblecheckbtn", &ParseBool, &CTreeViewUI::SetVisibleCheckBtn);
  return table;
}

const AttributeTable& CTreeViewUI::GetAttributeTable() const { return StaticAttributes(); }

bool CTreeViewUI::Add(std::unique_ptr<CControlUI> control) { return AddAt(std::move(control), GetCount()); }

bool CTreeViewUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
  if (!control) return false;
  auto* node = dynamic_cast<CTreeNodeUI*>(control.get());
  if (!node) {
    // Rows of other kinds do not belong in a tree; overlays and headers do.
    if (dynamic_cast<IListItemUI*>(control.get())) return false;
    return CListUI::AddAt(std::move(control), index);
  }
  // A node that already has a parent is refused here.
  if (node->m_pParentNode) return false;
  // A root node goes before the root-level row at index, never inside another subtree.
  index = std::clamp(index, 0, GetCount());
  // Moves past child rows so a root never lands inside another subtree: rows [A, A1, A2, B] with
  // index 1 move to 3, before B.
  while (index < GetCount()) {
    auto* at = dynamic_cast<CTreeNodeUI*>(GetItemAt(index));
    if (!at || !at->m_pParentNode) break;
    ++index;
  }
  return InsertNode(std::unique_ptr<CTreeNodeUI>(static_cast<CTreeNodeUI*>(control.release())), index);
}

bool CTreeViewUI::InsertNode(std::unique_ptr<CTreeNodeUI> node, int index) {
  CTreeNodeUI* raw = node.get();
  // The tree is linked before the row is added so the buttons' visibility already follows the
  // tree's flags.
  raw->SetTreeView(this);
  raw->SetVisible(raw->IsShownInTree());
  if (!CListUI::AddAt(std::move(node), index)) return false;
  // The moved-from vector is cleared so m_pending is surely empty afterwards.
  auto pending = std::move(raw->m_pending);
  raw->m_pending.clear();
  for (auto& child : pending) {
    // Each pending child goes after the node's current last descendant, so children keep their
    // order and their own pending children follow them.
    int at = GetItemIndex(raw->LastDescendant()) + 1;
    raw->m_children.push_back(child.get());
    if (!InsertNode(std::move(child), at)) return false;
  }
  return true;
}

bool CTreeViewUI::Remove(CControlUI* control) {
  auto* node = dynamic_cast<CTreeNodeUI*>(control);
  // Other controls, and nodes that are not rows of this body, go to the base list.
  if (!node || GetItemIndex(node) < 0) return CListUI::Remove(control);
  // Children first, deepest last-to-first, so indexes stay valid.
  while (!node->m_children.empty()) Remove(node->m_children.back());
  if (CTreeNodeUI* parent = node->m_pParentNode) {
    auto& siblings = parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  }
  return CListUI::Remove(node);
}

void CTreeViewUI::RemoveAll() { CListUI::RemoveAll(); }

bool CTreeViewUI::SetItemExpand(bool expand, CTreeNodeUI* node) {
  if (node) {
    node->SetExpand(expand);
    return true;
  }
  // With no node, every node row is set, children included.
  for (int i = 0; i < GetCount(); ++i)
    if (auto* n = dynamic_cast<CTreeNodeUI*>(GetItemAt(i))) n->SetExpand(expand);
  return true;
}

bool CTreeViewUI::SetItemCheckBox(bool check, CTreeNodeUI* node) {
  if (node) {
    node->SetCheck(check);
    return true;
  }
  // With no node, only roots are set, since SetCheck already passes the value down to children.
  for (int i = 0; i < GetCount(); ++i)
    if (auto* n = dynamic_cast<CTreeNodeUI*>(GetItemAt(i)); n && !n->GetParentNode()) n->SetCheck(check);
  return true;
}

void CTreeViewUI::SetVisibleFolderBtn(bool visible) {
  m_bFolderVisible = visible;
  for (int i = 0; i < GetCount(); ++i)
    if (auto* n = dynamic_cast<CTreeNodeUI*>(GetItemAt(i))) n->SetVisibleFolderBtn(n->IsVisibleFolderBtn());
}

void CTreeViewUI::SetVisibleCheckBtn(bool visible) {
  m_bCheckVisible = visible;
  for (int i = 0; i < GetCount(); ++i)
    if (auto* n = dynamic_cast<CTreeNodeUI*>(GetItemAt(i))) n->SetVisibleCheckBtn(visible);
}

void CTreeViewUI::OnRowDoubleClick(IListItemUI* row) {
  // Nothing is sent while the tree has no paint manager.
  if (m_pManager) m_pManager->SendNotify(row->AsControl(), kNotifyTreeItemDbClick);
}

}  // namespace dui
