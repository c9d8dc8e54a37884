// Builds the course tree of the tree window from CourseTree: exams, their packages
// and the packages' classes, then single packages and loose classes, each node from
// the skin fragment "treeitem.xml" or "gp_treeitem.xml". Nodes carrying the
// remembered class id are selected as they are made; without a match the first
// class is. Used on the UI thread only.
#pragma once

#include <string>

#include "api/course_tree.h"
#include "dui/dialog_builder.h"
#include "dui/tree_view.h"

class CourseTreeBuilder {
 public:
  // Nodes are built with the tree window's manager and builder callback.
  CourseTreeBuilder(dui::CTreeViewUI* tree, dui::CPaintManagerUI* manager, dui::IDialogBuilderCallback* callback)
      : tree_(tree), manager_(manager), callback_(callback) {}

  // Returns the number of nodes made.
  int Build(const CourseTree& courses, const std::string& lastClassId);

  static constexpr const char* kBranchTemplate = "treeitem.xml";
  static constexpr const char* kLeafTemplate = "gp_treeitem.xml";

 private:
  struct NodeLook {
    int height;
    const char* titleHeight;
    const char* font;
    int insetLeft;
  };
  std::unique_ptr<dui::CTreeNodeUI> MakeNode(const char* templ, const std::string& name, const NodeLook& look);
  // Joins node under parent (or at the root) and selects it when it carries the
  // remembered class id. Returns the node as placed.
  dui::CTreeNodeUI* Place(std::unique_ptr<dui::CTreeNodeUI> node, dui::CTreeNodeUI* parent, const std::string& userData);

  dui::CTreeViewUI* tree_;
  dui::CPaintManagerUI* manager_;
  dui::IDialogBuilderCallback* callback_;
  std::string lastClassId_;
  bool matched_ = false;
  int made_ = 0;
};
