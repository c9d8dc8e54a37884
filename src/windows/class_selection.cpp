/*
 * Keeps one selected class node in a tree. Selecting a node restyles the old title back to plain
 * and the new one to highlighted, and takes the class id from the node's user data.
 */
#include "windows/class_selection.h"

namespace {
// Class nodes are 44 pixels high; their title switches between fonts 0 and 5.
constexpr int kClassNodeHeight = 44;

void SetTitleLook(dui::CTreeNodeUI* node, bool highlighted) {
  dui::CControlUI* title = node->FindSubControl("lbTitle");
  if (!title) return;
  std::string look = highlighted ? "textcolor=\"#FFFFFFFF\"" : "textcolor=\"#FF4D4D4D\"";
  // Only class-node-height rows switch fonts. A 44-pixel node gets font 5 when highlighted and
  // font 0 when not; other rows only change colour.
  if (node->GetFixedHeight() == kClassNodeHeight) look += highlighted ? " font=\"5\"" : " font=\"0\"";
  title->ApplyAttributeList(look);
}
}  // namespace

bool ClassSelection::Select(dui::CTreeNodeUI* node) {
  // A node without user data cannot be selected, and the current selection and class id stay as
  // they were.
  if (!node || node->GetUserData().empty()) return false;
  if (current_) SetTitleLook(current_, false);
  SetTitleLook(node, true);
  current_ = node;
  classId_ = node->GetUserData();
  return true;
}
