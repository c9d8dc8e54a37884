// The main window's course page as a user sees it: where the lesson list's controls
// are (from skin/main_dlg.xml and the rows the lesson list builds), for an 800 × 600
// main window.
#pragma once

#include "e2e/login_screen.h"

namespace e2e {

// A rectangle of a window, from its top left.
struct Rect {
  int x, y, width, height;
};

namespace main_window {

inline constexpr const char* kClass = "mainDlgClass";
inline constexpr const char* kTreeClass = "leftTreeDlgClass";
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;

// The page tabs in the title bar (75 high, inset 20, after the 40-wide mark, the
// 112-wide name and a 24 gap): "我的课程" x 197..297, "题库练习" x 297..397.
inline constexpr Point kCoursesTab{247, 38};
inline constexpr Point kQuestionsTab{347, 38};

// The lesson list fills the course page right of the 248-wide tree, under the title
// bar (75 + the 1-pixel frame), the tab row (56) and its line (1): x 249..799, y 133..599.
// Its columns (inset 7; name at least 160, mark 80, length 160, progress 160,
// offline 138, play 120) are wider than the list, so the play column lies past its
// right edge until the list is scrolled sideways.
inline constexpr int kListLeft = 249;
inline constexpr int kListTop = 133;
inline constexpr int kHeaderHeight = 48;
inline constexpr int kRowHeight = 60;
// The scroll bars are 8 thick; a press on the horizontal one's track right of its
// thumb moves by one view, which brings the list's right end (the play column) in.
inline constexpr Point kListScrollRight{760, 595};

// After that scroll the list's right end meets the vertical scroll bar (x 791): the
// play column is x 671..791, its 20 × 20 button 50 in from the column and 20 down
// from the row's top; the progress column is x 373..533.
inline constexpr Point PlayButton(int row) { return {731, kListTop + kHeaderHeight + row * kRowHeight + 30}; }
// The progress text of a row (its middle, clear of the row's lines).
inline constexpr Rect ProgressCell(int row) {
  return {383, kListTop + kHeaderHeight + row * kRowHeight + 15, 140, 30};
}

}  // namespace main_window
}  // namespace e2e
