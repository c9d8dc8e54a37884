/*
 * Builds one CListUI per class inside the videoLists container. Each list carries its class id as
 * user data and each row carries its lesson's video id, so FindLessonList and FindRow find them by
 * string match. LoadLessons creates a list on first request, fills it from ParseMyCourseList and
 * stores the lessons in LessonCache. PlayLesson reads a lesson back from that cache by the
 * button's row index, so row order and cache order must agree. A selection wanted before the list
 * is visible waits in pendingSelection_ until ShowOnly shows the list.
 */
#include "windows/lesson_lists.h"

#include <filesystem>

#include "api/course_replies.h"
#include "api/network.h"
#include "download/download_registry.h"
#include "dui/button.h"
#include "dui/horizontal_layout.h"
#include "dui/list_element.h"
#include "dui/list_header.h"
#include "dui/vertical_layout.h"
#include "shell/log.h"
#include "shell/registry.h"
#include "shell/text.h"
#include "windows/learn_progress.h"
#include "windows/lesson_cache.h"
#include "windows/main_dlg_hooks.h"
#include "windows/message_box_dlg.h"

namespace {

// scrollstepsize equals the 60-pixel row height that AddLessonRow sets, so one scroll step moves
// by one row.
constexpr const char* kListAttributes =
    "vscrollbar=\"true\" itemselectedbkcolor=\"#FFFFFCFA\" itemhotbkcolor=\"#FFFFFCFA\" itemshowrowline=\"true\" "
    "itemlinecolor=\"#FFEBEBEB\" hscrollbar=\"true\" itemvalign=\"vcenter\" scrollstepsize=\"60\"";

// Header items in column order; the title column is stretched but keeps room for
// the lesson names when the list scrolls sideways.
constexpr const char* kHeaderItems[] = {
    "name=\"headerSelect\" width=\"27\" visible=\"false\"",
    "text=\"\" textcolor=\"#FF292929\" align=\"left\" font=\"5\" minwidth=\"160\"",
    "width=\"80\" align=\"center\"",
    "text=\"视频时长\" textcolor=\"#FF292929\" align=\"center\" width=\"160\" font=\"5\"",
    "text=\"学习进度\" textcolor=\"#FF292929\" align=\"center\" width=\"160\" font=\"5\"",
    "text=\"离线视频\" textcolor=\"#FF292929\" align=\"center\" width=\"138\" font=\"5\"",
    "name=\"headerPlay\" textcolor=\"#FF292929\" align=\"center\" text=\"播放\" width=\"120\" font=\"5\"",
};

// Creates a T, applies the attributes when there are any, and hands ownership to parent. The raw
// pointer it returns stays valid while the parent keeps the child.
template <class T>
T* AddChild(dui::CContainerUI* parent, const std::string& attributes = {}) {
  auto owned = std::make_unique<T>();
  T* raw = owned.get();
  if (!attributes.empty()) raw->ApplyAttributeList(attributes);
  parent->Add(std::move(owned));
  return raw;
}

}  // namespace

// Linear scan: the first list child whose user data equals classId wins, and non-list children are
// skipped.
dui::CListUI* LessonLists::FindLessonList(const std::string& classId) const {
  if (!ctx_.videoLists) return nullptr;
  for (int i = 0; i < ctx_.videoLists->GetCount(); ++i) {
    auto* list = dynamic_cast<dui::CListUI*>(ctx_.videoLists->GetItemAt(i));
    if (list && list->GetUserData() == classId) return list;
  }
  return nullptr;
}

// Returns null without the container. The new list starts hidden; ShowOnly makes it visible.
dui::CListUI* LessonLists::CreateLessonList(const std::string& classId) {
  if (!ctx_.videoLists) return nullptr;
  auto owned = std::make_unique<dui::CListUI>();
  dui::CListUI* list = owned.get();
  list->ApplyAttributeList(kListAttributes);
  list->GetHeader()->ApplyAttributeList("height=\"48\" inset=\"7,0,0,0\"");
  for (const char* attributes : kHeaderItems) {
    auto item = std::make_unique<dui::CListHeaderItemUI>();
    item->ApplyAttributeList(attributes);
    list->Add(std::move(item));
  }
  // Overlays on the list itself: the line under the header and the first column's title.
  auto line = std::make_unique<dui::CControlUI>();
  line->ApplyAttributeList("float=\"true\" pos=\"0,47,0,0\" width=\"9999\" height=\"1\" bkcolor=\"#FFE5E5E5\" maxwidth=\"9999\"");
  // Minimum width is the main window's width minus 384, e.g. 1200 → 816, or 800 − 384 = 416
  // without a width callback. std::max keeps it at 0 on a window narrower than 384.
  line->SetMinWidth(std::max(0, (ctx_.mainWidth ? ctx_.mainWidth() : 800) - 384));
  list->Add(std::move(line));
  // The first header column has empty text, so this floating label draws that column's title.
  auto title = std::make_unique<dui::CLabelUI>();
  title->ApplyAttributeList(
      "text=\"视频名称\" pos=\"7,0,0,0\" float=\"true\" width=\"200\" height=\"48\" textcolor=\"#FF292929\" "
      "valign=\"center\" align=\"left\" font=\"5\"");
  list->Add(std::move(title));
  list->SetVisible(false);
  // FindLessonList matches this class id, and AddLessonRow reads it back for the download lookup.
  list->SetUserData(classId);
  ctx_.videoLists->Add(std::move(owned));
  return list;
}

// Shows a centred picture with "暂无视频" under it: spacers on both sides of a 355-pixel column inside
// a 326-pixel band (296 for the picture + 30 for the text).
void LessonLists::AddPlaceholder(dui::CListUI* list) {
  dui::CContainerUI* body = list->GetList();
  auto* band = AddChild<dui::CHorizontalLayoutUI>(body, "height=\"326\"");
  AddChild<dui::CControlUI>(band);
  auto* column = AddChild<dui::CVerticalLayoutUI>(band, "width=\"355\"");
  AddChild<dui::CControlUI>(band);
  AddChild<dui::CLabelUI>(column, "bkimage=\"no_video_tip.png\" width=\"355\" height=\"296\"");
  AddChild<dui::CLabelUI>(column,
                          "align=\"center\" text=\"暂无视频\" font=\"9\" textcolor=\"#FF999999\" width=\"355\" height=\"30\"");
  // A trailing spacer fills the rest of the list body.
  AddChild<dui::CControlUI>(body);
}

// Row children are added in header order so each one lines up with its column. MarkNowWatching
// relies on the watch mark being child 2.
void LessonLists::AddLessonRow(dui::CListUI* list, int index, const LessonInfo& lesson) {
  if (!list) return;
  const std::string idx = std::to_string(index);
  auto owned = std::make_unique<dui::CListContainerElementUI>();
  dui::CListContainerElementUI* row = owned.get();
  row->SetFixedHeight(60);
  row->SetInset(dui::RECT{7, 0, 0, 0});
  // FindRow and UpdateLessonProgress match rows by this video id.
  row->SetUserData(lesson.video);

  // 0: the selection column, shown in selection mode.
  auto* select = AddChild<dui::CHorizontalLayoutUI>(row);
  select->SetVisible(false);
  AddChild<dui::CControlUI>(select, "width=\"3\"");
  auto* selectColumn = AddChild<dui::CVerticalLayoutUI>(select);
  AddChild<dui::CControlUI>(selectColumn, "height=\"18\"");
  auto* option = AddChild<dui::COptionUI>(
      selectColumn,
      "name=\"optSelectVideo\" width=\"24\" height=\"24\" normalimage=\"download_nock.png\" selectedimage=\"download_ck.png\"");
  // The option, download and play controls carry the row index as text; PlayLesson turns it back
  // into an index into the cached lessons.
  option->SetUserData(idx);

  // 1: the lesson's name.
  auto* name = AddChild<dui::CLabelUI>(row, "endellipsis=\"true\" textcolor=\"#FF4D4D4D\" font=\"7\"");
  name->SetText(lesson.name);
  name->SetToolTip(lesson.name);

  // 2: the watch mark.
  auto* mark = AddChild<dui::CLabelUI>(row);
  // An empty lesson id never gets a mark, so it cannot match an empty remembered id.
  if (ctx_.last && !lesson.id.empty() && lesson.id == ctx_.last->lessonId)
    mark->ApplyAttributeList("textcolor=\"#FFFFAB84\" font=\"8\" text=\"上一次观看\"");

  // 3: length; 4: progress.
  auto* length = AddChild<dui::CLabelUI>(row, "name=\"lessonDuration\" align=\"center\" textcolor=\"#FF4D4D4D\" font=\"7\"");
  // ParseSeconds takes the leading decimal number, 0 when there is none, e.g. "125" → 125 seconds
  // for FormatDuration.
  const int64_t duration = ParseSeconds(lesson.duration);
  length->SetText(FormatDuration(duration));
  // The raw reply text is kept so UpdateLessonProgress can recompute the percentage without the
  // cache.
  length->SetUserData(lesson.duration);
  auto* progress = AddChild<dui::CLabelUI>(row, "name=\"learnProgress\" align=\"center\" textcolor=\"#FF4D4D4D\" font=\"7\"");
  FormatLearnProgress(progress, duration, ParseSeconds(lesson.learned_duration));

  // 5: download button; a lesson already in the download registry shows "已下载".
  auto* down = AddChild<dui::CButtonUI>(
      row, "name=\"btnVideoDown\" align=\"center\" textcolor=\"#FF4D4D4D\" disabledtextcolor=\"#FFB3B3B3\" font=\"7\"");
  down->SetUserData(idx);
  DownloadRecord record;
  // The download lookup uses the list's class id, the lesson's video id and the video download
  // type.
  std::string classId = list->GetUserData();
  if (DownloadRegistry::Get().FindRecord(classId, lesson.video, record, DT_VIDEO)) {
    down->SetText("已下载");
    down->SetEnabled(false);
  } else {
    down->ApplyAttributeList("textcolor=\"#FF4D4D4D\"");
    down->SetText("下载");
    down->SetEnabled(true);
  }

  // 6: play column.
  auto* play = AddChild<dui::CHorizontalLayoutUI>(row);
  AddChild<dui::CControlUI>(play, "width=\"50\"");
  auto* playColumn = AddChild<dui::CVerticalLayoutUI>(play);
  AddChild<dui::CControlUI>(playColumn, "height=\"20\"");
  auto* button = AddChild<dui::CButtonUI>(
      playColumn, "name=\"btnVideoPlay\" normalimage=\"main_video_play.jpg\" width=\"20\" height=\"20\"");
  button->SetUserData(idx);

  list->Add(std::move(owned));
}

// Returns true when the container is missing and on every call for a list that already exists.
// Only a failed request returns false, and the new empty list then stays hidden in the container.
bool LessonLists::LoadLessons(const std::string& classId) {
  dui::CListUI* list = FindLessonList(classId);
  if (!list) {
    list = CreateLessonList(classId);
    if (!list) return true;
    ClassDetail detail;
    if (!ParseMyCourseList(classId, detail)) {
      LogError("LoadLessons MyClassRequest failed classid:" + classId);
      return false;
    }
    // An empty class id gets the placeholder but is not cached, and PlayLesson rejects an empty
    // id.
    if (classId.empty()) {
      AddPlaceholder(list);
    } else {
      LessonCache::Get().PutIfAbsent(classId, detail.lessons);
      if (detail.lessons.empty()) {
        AddPlaceholder(list);
      } else {
        // Runs before the rows are built: SaveLastLesson updates ctx_.last, so AddLessonRow marks
        // this reply's last-learned lesson.
        if (!detail.lastLearnLessonId.empty()) SaveLastLesson(classId, detail.lastLearnLessonId);
        int selected = -1;
        for (size_t i = 0; i < detail.lessons.size(); ++i) {
          AddLessonRow(list, static_cast<int>(i), detail.lessons[i]);
          // The first row whose id matches the last-learned lesson is chosen, e.g. a match at
          // index 3 stores 3; with no match row 0 is stored.
          if (selected < 0 && !detail.lastLearnLessonId.empty() && detail.lessons[i].id == detail.lastLearnLessonId)
            selected = static_cast<int>(i);
        }
        // Stored rather than applied, because the new list is still hidden.
        pendingSelection_[list] = selected < 0 ? 0 : selected;
      }
    }
  }
  // Shown only while the lesson tab is selected; otherwise the list and its pending selection
  // wait.
  if (ctx_.videoTab && ctx_.videoTab->IsSelected()) ShowOnly(list);
  return true;
}

void LessonLists::ShowOnly(dui::CListUI* list) {
  if (!ctx_.videoLists) return;
  for (int i = 0; i < ctx_.videoLists->GetCount(); ++i) {
    dui::CControlUI* child = ctx_.videoLists->GetItemAt(i);
    child->SetVisible(child == list);
  }
  // The pending row is applied only once the list reports visible. It is then erased, so later
  // ShowOnly calls keep the user's own selection.
  if (auto pending = pendingSelection_.find(list); pending != pendingSelection_.end() && list->IsVisible()) {
    list->SelectItem(pending->second, false, false);
    pendingSelection_.erase(pending);
  }
}

// Scans the list's items by user data; in a lesson list a row's user data is its video id.
dui::CControlUI* LessonLists::FindRow(dui::CListUI* list, const std::string& itemId) {
  if (!list) return nullptr;
  for (int i = 0; i < list->GetCount(); ++i) {
    dui::CControlUI* row = list->GetItemAt(i);
    if (row->GetUserData() == itemId) return row;
  }
  return nullptr;
}

// Child 2 is the watch-mark label that AddLessonRow builds. The previous "正在观看" label is cleared
// first, so this mark shows on only one row at a time.
void LessonLists::MarkNowWatching(dui::CControlUI* row) {
  auto* container = dynamic_cast<dui::CContainerUI*>(row);
  auto* mark = container ? dynamic_cast<dui::CLabelUI*>(container->GetItemAt(2)) : nullptr;
  if (!mark) return;
  if (nowWatching_) nowWatching_->SetText("");
  mark->ApplyAttributeList("textcolor=\"#FFFFAB84\" font=\"8\" text=\"正在观看\"");
  nowWatching_ = mark;
}

void LessonLists::PlayLesson(dui::CControlUI* button, const std::string& classId) {
  // The network check comes first, so without a connection even a downloaded lesson shows the tip.
  if (!IsNetworkConnected()) {
    ShowTip(ctx_.mainWindow, "请检查网络连接");
    return;
  }
  if (!button || classId.empty()) return;
  const std::vector<LessonInfo>* lessons = LessonCache::Get().Lessons(classId);
  if (!lessons) return;
  const std::string& text = button->GetUserData();
  // Only 1–9 decimal digits pass, so std::stoul cannot throw or overflow, e.g. "12" → index 12;
  // "-1" or "1a" is ignored.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return;
  const size_t index = std::stoul(text);
  if (index >= lessons->size()) return;
  // A copy of the cached lesson, so later changes to the cache do not reach the lesson being
  // played.
  const LessonInfo lesson = (*lessons)[index];

  if (dui::CListUI* list = FindLessonList(classId)) {
    // Selects and marks the row at the same index, which matches only while rows were added in
    // cache order.
    list->SelectItem(static_cast<int>(index), false);
    MarkNowWatching(list->GetItemAt(static_cast<int>(index)));
  }
  DownloadRecord record;
  // With a download record, an empty or missing folder stops with a tip. Only a finished download
  // (DS_DONE) plays locally; any other state falls through to online play.
  if (DownloadRegistry::Get().FindRecord(classId, lesson.video, record, DT_VIDEO)) {
    std::error_code ec;
    if (record.folder.empty() || !std::filesystem::exists(record.folder, ec)) {
      ShowTip(ctx_.mainWindow, "文件不存在");
      return;
    }
    LogNormal("使用离线播放");
    if (record.state == DS_DONE) {
      record.resumeText = lesson.duration;
      if (LessonPlayback* playback = GetLessonPlayback())
        playback->PlayLocal(record);
      else
        LogError("PlayLesson: no local player is registered");
      return;
    }
  }
  LogNormal("使用在线播放");
  PlayVideoOnLine(classId, lesson);
}

void LessonLists::PlayVideoOnLine(const std::string& classId, const LessonInfo& lesson) {
  LogNormal("PlayVideoOnLine classid:" + classId + " vid:" + lesson.video + " duration:" + lesson.learned_duration);
  if (LessonPlayback* playback = GetLessonPlayback())
    playback->PlayOnline(classId, lesson);
  else
    LogError("PlayVideoOnLine: no player window is registered");
}

// The length comes from the length label's stored reply text, not from the cache, and the cache is
// not updated here.
bool LessonLists::UpdateLessonProgress(const std::string& classId, const std::string& videoId, int64_t learned) {
  auto* row = dynamic_cast<dui::CContainerUI*>(FindRow(FindLessonList(classId), videoId));
  if (!row) return false;
  dui::CControlUI* length = row->FindSubControl("lessonDuration");
  dui::CControlUI* progress = row->FindSubControl("learnProgress");
  if (!length || !progress) return false;
  const int64_t duration = ParseSeconds(length->GetUserData());
  FormatLearnProgress(progress, duration, learned);
  // What the row now shows, so a run can be followed from the day log alone.
  LogNormal("UpdateLessonProgress classid:" + classId + " vid:" + videoId + " learned:" + std::to_string(learned) +
            " duration:" + std::to_string(duration) + " " + progress->GetText());
  return true;
}

// Updates the in-memory last lesson when there is a holder; both registry values are written in
// every case.
void LessonLists::SaveLastLesson(const std::string& classId, const std::string& lessonId) {
  if (ctx_.last) *ctx_.last = LastLesson{classId, lessonId};
  WriteRegValue("lastclassid", classId);
  WriteRegValue("lastlessonid", lessonId);
}
