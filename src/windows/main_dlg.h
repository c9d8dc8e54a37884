// MainDlg: the main window shown after a login. It owns its companion windows, the
// tray icon, the course tree's class selection, the lesson lists and the pages, and
// hands whatever belongs to other pieces (handouts and downloads, settings, personal
// information) to the parts registered in main_dlg_hooks.h. Used on the UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dui/button.h"
#include "dui/label.h"
#include "dui/option.h"
#include "dui/window_impl_base.h"
#include "windows/class_selection.h"
#include "windows/left_tree_dlg.h"
#include "windows/lesson_lists.h"
#include "windows/main_companions.h"
#include "windows/main_dlg_hooks.h"
#include "windows/main_pages.h"
#include "windows/main_tray.h"

namespace cef {
class CefControlBase;
}

class MainDlg : public dui::WindowImplBase, public CourseTreeHost {
 public:
  static constexpr const char* kClassName = "mainDlgClass";
  static constexpr const char* kTitle = "岚禾网校";
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  MainDlg();
  ~MainDlg() override;

  // CourseTreeHost (the tree window's selections).
  dui::CTreeNodeUI* GetCurrentClassNode() override { return selection_.CurrentNode(); }
  void OnClassSelected(dui::CTreeNodeUI* node) override;

  void ShowCourseView() { pages_->ShowCourseView(); }
  void ShowNoLessonView() { pages_->ShowNoLessonView(); }
  void ShowQuestionsView() { pages_->ShowQuestionsView(); }
  // The course page body again, for the personal-information and settings parts.
  void ShowCourseBody() { pages_->ShowCourseBody(); }

  // The player window's report: the row of the video shows the new progress.
  bool UpdateLessonProgress(const std::string& classId, const std::string& videoId, int64_t learned);
  // A download window's item count changed: the counter of that kind (DT_VIDEO or
  // DT_DOCUMENT) is recounted by the parts that show it.
  void UpdateCountDown(int kind);
  // MyClassRequest failed: tip, close, back to the login screen.
  void OnLoginExpired();

  const std::string& CurrentClassId() const { return selection_.CurrentClassId(); }
  const LastLesson& Last() const { return last_; }
  LessonLists& Lessons() { return *lessons_; }
  MainCompanions& Companions() { return companions_; }
  const MainTray& Tray() const { return tray_; }
  cef::CefControlBase* Browser() const { return browser_; }
  int BrowserId() const { return browserId_; }
  bool QuitOnFinal() const { return quitOnFinal_; }
  // Logout: the real close then leaves the program running for the login screen.
  void SetQuitOnFinal(bool quit) { quitOnFinal_ = quit; }
  const std::vector<std::unique_ptr<MainDlgPart>>& Parts() const { return parts_; }
  // The class id of the tree window's selected node ("" when none).
  std::string TreeSelectedClassId() const;

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  std::string GetSkinFile() override { return "main_dlg.xml"; }
  std::string GetSkinFolder() override { return ""; }
  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;
  std::unique_ptr<dui::CControlUI> CreateControl(const std::string& className) override;
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnSize(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnSysCommand(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnClose(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnDestroy(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  void OnFinalMessage(win::HWND hWnd) override;

 private:
  void FindControls();
  void BuildCourseTree();
  void OnTrayMessage(win::LPARAM mouseMessage);
  void OnMenuItem(const std::string& name);
  void OnVideoTab();
  void OnHandoutTab();
  void ResetDownloadButtons();

  // Controls of the skin (owned by the paint manager).
  dui::CButtonUI* closebtn_ = nullptr;
  dui::CButtonUI* minbtn_ = nullptr;
  dui::CButtonUI* maxbtn_ = nullptr;
  dui::CButtonUI* restorebtn_ = nullptr;
  dui::COptionUI* optMyCourse_ = nullptr;
  dui::COptionUI* optMyQuestions_ = nullptr;
  dui::COptionUI* optVideoList_ = nullptr;
  dui::COptionUI* optJiangYiList_ = nullptr;
  dui::CControlUI* optVideoListLine_ = nullptr;
  dui::CControlUI* optJiangYiListLine_ = nullptr;
  dui::CContainerUI* vlMain_ = nullptr;
  dui::CContainerUI* hLayLesson_ = nullptr;
  dui::CContainerUI* vLayNoLesson_ = nullptr;
  dui::CContainerUI* vlQuestions_ = nullptr;
  dui::CControlUI* wLeft_ = nullptr;
  dui::CContainerUI* vlMainVideoList_ = nullptr;
  dui::CContainerUI* vlMainJyList_ = nullptr;
  dui::CContainerUI* hLayDownVideo_ = nullptr;
  dui::CContainerUI* hLayDownDoc_ = nullptr;
  dui::CButtonUI* btnDownloadVideo_ = nullptr;
  dui::CButtonUI* btnDownloadDoc_ = nullptr;
  dui::COptionUI* optDownloadAllVideo_ = nullptr;
  dui::COptionUI* optDownloadAllDoc_ = nullptr;
  dui::CButtonUI* btnDownVideoCancel_ = nullptr;
  dui::CButtonUI* btnDownDocCancel_ = nullptr;
  dui::CButtonUI* btnDownloadVideoMgr_ = nullptr;
  dui::CButtonUI* btnDownloadDocMgr_ = nullptr;
  dui::CLabelUI* lbVideoDownCount_ = nullptr;
  dui::CLabelUI* lbDocDownCount_ = nullptr;
  dui::CContainerUI* vlDownSetInfo_ = nullptr;
  dui::CContainerUI* vlPersonInfo_ = nullptr;
  dui::CButtonUI* btnPersonInfo_ = nullptr;
  dui::CButtonUI* btnDownSet_ = nullptr;
  dui::CButtonUI* btnBugLesson_ = nullptr;
  cef::CefControlBase* browser_ = nullptr;

  std::vector<std::unique_ptr<MainDlgPart>> parts_;
  MainCompanions companions_;
  MainTray tray_;
  ClassSelection selection_;
  LastLesson last_;
  std::unique_ptr<LessonLists> lessons_;
  std::unique_ptr<MainPages> pages_;
  int browserId_ = 0;
  bool quitOnFinal_ = true;
  bool initialized_ = false;
  bool expired_ = false;
  bool hotKey_ = false;
};

// The main window while it exists; emptied when it is destroyed on the way back to
// the login screen.
extern std::unique_ptr<MainDlg> gSpMainDlg;

// Creates, centres and shows the main window (the login hand-over calls this once
// CourseTree is filled). A main window that exists is brought to the front instead.
bool OpenMainDlg();

// The player window's progress report: LessonCache and the lesson's row.
void UpdateLessonProgress(const std::string& classId, const std::string& videoId, int64_t learnedSeconds);
