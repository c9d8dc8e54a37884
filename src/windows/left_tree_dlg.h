// The course-tree panel the main window keeps beside itself. Its width is dragged
// between 248 and 375 pixels and reported to the parent with WM_MAINDLG_TREE_WIDTH;
// selections go to the main window through the course tree host. The main window
// owns the object. Used on the UI thread only.
#pragma once

#include "dui/tree_view.h"
#include "dui/window_impl_base.h"

// What the tree panel asks of the main window. The main window registers itself with
// SetCourseTreeHost while it exists; without a host the panel's actions do nothing.
class CourseTreeHost {
 public:
  virtual ~CourseTreeHost() = default;
  // The class node now selected and highlighted, or null.
  virtual dui::CTreeNodeUI* GetCurrentClassNode() = 0;
  virtual void OnClassSelected(dui::CTreeNodeUI* node) = 0;
};

void SetCourseTreeHost(CourseTreeHost* host);
CourseTreeHost* GetCourseTreeHost();

class LeftTreeDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "leftTreeDlgClass";
  static constexpr int kMinWidth = 248;
  static constexpr int kMaxWidth = 375;
  // Row line colour as the main window gives it: RGB F9F9F9 (no alpha byte).
  static constexpr dui::Color kRowLineColor = 16382457;

  dui::CTreeViewUI* GetTreeView() const { return m_treeView; }
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  win::WindowType GetWindowType() const override { return win::WindowType::Utility; }
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  void OnFinalMessage(win::HWND) override {}
  void InitWindow() override;
  std::string GetSkinFile() override { return "left_tree_dlg.xml"; }
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnSize(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  std::string GetSkinFolder() override { return ""; }

 private:
  void ReselectCurrentClass();

  dui::CTreeViewUI* m_treeView = nullptr;
};
