// The handout tab's lists: one list per class under "vlMainJyList", built once from
// the course tree's handouts, with a row per handout or the "暂无讲义" placeholder.
// Used on the UI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "api/course_records.h"
#include "dui/container.h"
#include "dui/dialog_builder.h"
#include "dui/list.h"
#include "dui/list_element.h"
#include "dui/paint_manager.h"

class HandoutLists {
 public:
  // container: "vlMainJyList" of the main window; builder callback: the main window.
  HandoutLists(dui::CPaintManagerUI& pm, dui::CContainerUI* container, dui::IDialogBuilderCallback* callback);

  // The handouts of a class as the course tree holds them: the first class with this
  // id under the group packages, else the last loose class with it; none otherwise.
  static std::vector<HandoutInfo> HandoutsOf(const std::string& classId);

  // LoadHandouts: caches the class's handouts, builds its list once, and shows it as
  // the only list when tabShown.
  void LoadHandouts(const std::string& classId, bool tabShown);
  // The class's list, or null when it was never built.
  dui::CListUI* FindHandoutList(const std::string& classId) const;
  dui::CListUI* CreateHandoutList(const std::string& classId);
  void AddHandoutRow(dui::CListUI* list, int index, const HandoutInfo& handout);
  // Row state from the registry: download and view buttons for the handout.
  static void SetHandoutRowState(dui::CControlUI* btnDocDown, dui::CControlUI* btnDocLook, const std::string& classId,
                                 const HandoutInfo& handout);
  // Makes the class's list the only visible child (none when it was never built).
  void ShowOnly(const std::string& classId);
  // The cached handouts of a class in row order, or null.
  const std::vector<HandoutInfo>* Cached(const std::string& classId) const;

  // The view button's looks for a downloaded and a not downloaded handout.
  static void SetLookButtonState(dui::CControlUI* btnDocLook, bool downloaded);

 private:
  dui::CPaintManagerUI& m_pm;
  dui::CContainerUI* m_container;
  dui::IDialogBuilderCallback* m_callback;
  std::map<std::string, std::vector<HandoutInfo>> m_cache;
};
