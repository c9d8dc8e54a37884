// The lesson tab of the course page: one list per class in "vlMainVideoList", built
// the first time the class is selected from its MyClassRequest reply (kept in
// LessonCache), with name, watch mark, length, progress, download and play columns.
// Plays lessons through the LessonPlayback hook and refreshes progress texts.
// Used on the UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "api/course_records.h"
#include "dui/container.h"
#include "dui/label.h"
#include "dui/list.h"
#include "dui/option.h"

// The remembered class and lesson ("lastclassid", "lastlessonid").
struct LastLesson {
  std::string classId;
  std::string lessonId;
};

class LessonLists {
 public:
  struct Context {
    win::HWND mainWindow = nullptr;     // owner of tips
    dui::CContainerUI* videoLists = nullptr;  // "vlMainVideoList"
    dui::COptionUI* videoTab = nullptr;       // "optVideoList"
    LastLesson* last = nullptr;
    // Width of the main window, for the header separator's minimum width.
    std::function<int()> mainWidth;
  };
  explicit LessonLists(Context context) : ctx_(std::move(context)) {}

  // Shows the class's list, building it from MyClassRequest on first use. False when
  // the request failed: the login has expired (the empty list stays hidden).
  bool LoadLessons(const std::string& classId);
  dui::CListUI* FindLessonList(const std::string& classId) const;
  dui::CListUI* CreateLessonList(const std::string& classId);
  void AddLessonRow(dui::CListUI* list, int index, const LessonInfo& lesson);
  // The row whose user data is itemId (a lesson's video id), or null.
  static dui::CControlUI* FindRow(dui::CListUI* list, const std::string& itemId);
  // The "正在观看" mark moves to the row.
  void MarkNowWatching(dui::CControlUI* row);
  // A click on a row's "btnVideoPlay" of the class selected in the tree.
  void PlayLesson(dui::CControlUI* button, const std::string& classId);
  void PlayVideoOnLine(const std::string& classId, const LessonInfo& lesson);
  // Refreshes the row of the video in the class's list; false when there is none.
  bool UpdateLessonProgress(const std::string& classId, const std::string& videoId, int64_t learned);
  void SaveLastLesson(const std::string& classId, const std::string& lessonId);
  // Makes the class's list the only visible one.
  void ShowOnly(dui::CListUI* list);
  dui::CLabelUI* NowWatchingLabel() const { return nowWatching_; }

 private:
  void AddPlaceholder(dui::CListUI* list);

  Context ctx_;
  dui::CLabelUI* nowWatching_ = nullptr;
  // Row to select once the list is first shown (hidden rows cannot be selected).
  std::map<dui::CListUI*, int> pendingSelection_;
};
