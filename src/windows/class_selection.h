// The class chosen in the course tree: its node (highlighted) and its id. Exam and
// package nodes carry no id and never become the current node. Used on the UI
// thread only.
#pragma once

#include <string>

#include "dui/tree_view.h"

class ClassSelection {
 public:
  // Moves the highlight from the current node to node and makes it current. False
  // (nothing changed) for a node without user data.
  bool Select(dui::CTreeNodeUI* node);
  dui::CTreeNodeUI* CurrentNode() const { return current_; }
  const std::string& CurrentClassId() const { return classId_; }
  void SetCurrentClassId(std::string id) { classId_ = std::move(id); }
  void Reset() {
    current_ = nullptr;
    classId_.clear();
  }

 private:
  dui::CTreeNodeUI* current_ = nullptr;  // a row of the tree window, which outlives the selection
  std::string classId_;
};
