// CTreeViewUI and CTreeNodeUI: a list whose rows form a tree. A node row holds an
// indent, a folder button (a check box: checked = expanded), an optional check box and
// the node's own controls from its skin. Child nodes are rows placed right after their
// parent's last descendant; collapsing hides them. Presses send "itemclick" and select
// ("itemselect" from the tree); a double click sends "treeitemdbclick".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dui/check_box.h"
#include "dui/list.h"

namespace dui {

class CTreeViewUI;
class CTreeNodeUI;

// The folder button of a node: toggling it expands or collapses the node. Without
// pictures it draws a chevron; on a node without children it draws nothing.
// Used on the UI thread only.
class CTreeFolderButtonUI : public CCheckBoxUI {
 public:
  explicit CTreeFolderButtonUI(CTreeNodeUI* node) : m_pNode(node) {}
  std::string_view GetClass() const override;
  void Selected(bool selected, bool triggerEvent = true) override;
  void PaintStatusImage(cairo_t* cr) override;

 private:
  CTreeNodeUI* m_pNode;
};

// Used on the UI thread only.
class CTreeNodeUI : public CListContainerElementUI {
 public:
  CTreeNodeUI();
  ~CTreeNodeUI() override;
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  // A CTreeNodeUI becomes a child node (placed in the tree after this node's subtree);
  // any other control joins the node's own row after the folder and check box.
  bool Add(std::unique_ptr<CControlUI> control) override;
  bool AddAt(std::unique_ptr<CControlUI> control, int index) override;
  bool AddChildNode(std::unique_ptr<CTreeNodeUI> child);
  // Removes a child node and its subtree from the tree (destroyed after the message).
  bool RemoveChildNode(CTreeNodeUI* child);

  CTreeViewUI* GetTreeView() const { return m_pTreeView; }
  CTreeNodeUI* GetParentNode() const { return m_pParentNode; }
  int GetCountChild() const { return static_cast<int>(m_children.size()); }
  bool IsHasChild() const { return !m_children.empty(); }
  CTreeNodeUI* GetChildNode(int index) const;
  int GetTreeLevel() const { return m_nLevel; }
  // The last node of this node's subtree (itself when it has no children).
  CTreeNodeUI* LastDescendant();

  CTreeFolderButtonUI* GetFolderButton() const { return m_pFolder; }
  CCheckBoxUI* GetCheckBox() const { return m_pCheck; }
  bool IsExpanded() const { return m_bExpanded; }
  void SetExpand(bool expand);
  bool IsCheck() const;
  void SetCheck(bool check);
  void SetVisibleFolderBtn(bool visible);
  void SetVisibleCheckBtn(bool visible);
  bool IsVisibleFolderBtn() const { return m_bFolderVisible; }
  void SetIndentWidth(int width);

  // Visible when every ancestor is expanded.
  bool IsShownInTree() const;
  // Applies check box and folder styles named by "checkboxattr"/"folderattr" once the
  // node knows its window's skin styles.
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;

 protected:
  // The folder and check box sit vertically centred in the row.
  SIZE LayoutChildren(RECT rc) override;

 private:
  friend class CTreeViewUI;
  void SetTreeView(CTreeViewUI* tree);
  void SetParentNode(CTreeNodeUI* parent, int level);
  void UpdateIndent();
  void ApplySubtreeVisibility();
  bool ApplyNamedStyles(std::string* error);

  CTreeViewUI* m_pTreeView = nullptr;
  CTreeNodeUI* m_pParentNode = nullptr;
  std::vector<CTreeNodeUI*> m_children;                 // rows owned by the tree's body
  std::vector<std::unique_ptr<CTreeNodeUI>> m_pending;  // children added before the node joined a tree
  CControlUI* m_pIndent = nullptr;
  CTreeFolderButtonUI* m_pFolder = nullptr;
  CCheckBoxUI* m_pCheck = nullptr;
  int m_nLevel = 0;
  int m_nIndentWidth = 16;
  bool m_bExpanded = true;
  bool m_bFolderVisible = true;
  std::string m_folderStyle;  // skin style names waiting for the window
  std::string m_checkStyle;
};

// Used on the UI thread only.
class CTreeViewUI : public CListUI {
 public:
  CTreeViewUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  // Root nodes join at the end (AddAt: before the root-level row index); other rows are refused.
  bool Add(std::unique_ptr<CControlUI> control) override;
  bool AddAt(std::unique_ptr<CControlUI> control, int index) override;
  // Removes a node with its subtree.
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;

  bool SetItemExpand(bool expand, CTreeNodeUI* node);
  bool SetItemCheckBox(bool check, CTreeNodeUI* node);
  void SetVisibleFolderBtn(bool visible);
  void SetVisibleCheckBtn(bool visible);
  bool IsVisibleFolderBtn() const { return m_bFolderVisible; }
  bool IsVisibleCheckBtn() const { return m_bCheckVisible; }

 protected:
  void OnRowDoubleClick(IListItemUI* row) override;

 private:
  friend class CTreeNodeUI;
  // Puts node (and its pending children) into the body at row index.
  bool InsertNode(std::unique_ptr<CTreeNodeUI> node, int index);

  bool m_bFolderVisible = true;
  bool m_bCheckVisible = false;
};

}  // namespace dui
