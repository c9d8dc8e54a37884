// The main window's personal side as a user sees it: where the title-bar avatar, the
// page for an account without courses, the question bank's buttons, the avatar popup
// and the personal information panel are (skin/main_dlg.xml, an 800 × 600 window, and
// skin/my_info.xml), and the picture dialog the avatar is chosen in.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "e2e/desktop.h"
#include "e2e/login_screen.h"
#include "e2e/main_screen.h"

namespace e2e {

// More of the main window (main_screen.h has its class, size and page tabs): the
// 36-wide avatar in the 75-high title bar sits 20 below the top, left of the
// minimise, maximise and close buttons (32 each) and a 14 gap, 10 from the right edge.
namespace main_window {
inline constexpr Point kAvatar{661, 39};
// A point of the avatar's picture that the popup, which opens 22 below the avatar's
// top, leaves uncovered.
inline constexpr Point kAvatarPicture{661, 31};
// A plain spot of the page body, away from the avatar and the popup.
inline constexpr Point kBodySpot{200, 400};
// The page without courses: picture, two lines and "去选课" (150 × 38, centred,
// 475-513 from the top); the point is the button's orange left of its text.
inline constexpr Point kNoCourseButton{340, 494};
inline constexpr Rgb kButtonOrange{255, 143, 88};
}  // namespace main_window

// The question bank page the school serves into the main window ("每日一练"): at the
// window's width its side column holds "暂停讲解视频" at this point.
namespace question_bank {
inline constexpr Point kPauseVideo{574, 205};
}  // namespace question_bank

// The popup under the title-bar avatar (267 × 178, inset 20 and 16): nickname and
// account, then "个人信息" and "下载设置" side by side (87-119), then "退出登录" (129-161).
namespace my_info_popup {
inline constexpr const char* kClass = "myInfoDlgClass";
inline constexpr int kWidth = 267;
inline constexpr int kHeight = 178;
inline constexpr Point kPersonInfo{75, 103};
inline constexpr Point kDownSet{192, 103};
inline constexpr Point kLogout{133, 145};
}  // namespace my_info_popup

// The personal information panel in the main window's body (inset 40 and 28): the
// 96-wide avatar (179-275 from the top), the nickname field (303-341) and the read-only
// account field (355-393) 300 wide after a 64-wide caption, and "保存" at the bottom.
// For an account with courses the course tree keeps the body's left 248 columns and
// the panel's points move right by that much (PanelPoint).
namespace person_panel {
inline constexpr int kTreeWidth = 248;
inline constexpr Point kHeadIcon{89, 227};
inline constexpr Point kNickName{255, 322};
inline constexpr Point kAccount{255, 374};
inline constexpr Point kSave{180, 548};
// "‹ 返回课程", right-aligned in the panel's first row: the same with or without courses.
inline constexpr Point kBack{711, 120};
}  // namespace person_panel

inline Point PanelPoint(Point p, bool withCourses) {
  return withCourses ? Point{p.x + person_panel::kTreeWidth, p.y} : p;
}

// The picture dialog (GTK's file chooser, named after the program as GTK names it).
namespace file_picker {
inline constexpr const char* kInstance = "qalm";
}  // namespace file_picker

// Hovers the title-bar avatar of the main window until its popup shows; empty when it
// did not within the time.
WindowRef OpenMyInfoPopup(WindowRef main, pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The text of a field as the user copies it: a click into it, ctrl+a, ctrl+c.
std::string FieldText(WindowRef window, Point field);
// Types text over what a field holds and reads it back, typing again when keys were
// lost (characters outside the keyboard's map go through remapped keys, which a busy
// display can drop); false when the field never held the text.
bool TypeIntoField(WindowRef window, Point field, const std::string& text);
// The client's picture dialog, once it shows.
WindowRef WaitForFilePicker(pid_t pid, std::chrono::milliseconds timeout);
// Chooses a file in the dialog by its full path in the location field
// (ctrl+L, the path pasted) and pressing Return.
void ChooseFileByPath(WindowRef picker, const std::string& path);

}  // namespace e2e
