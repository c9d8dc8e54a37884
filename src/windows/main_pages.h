// Which page of the main window shows: the course page (tree, lessons, handouts),
// the page for an account without courses, or the question bank in the embedded
// browser; and what showing or hiding the main window does to its companions.
// Used on the UI thread only.
#pragma once

#include "dui/control.h"
#include "dui/option.h"
#include "windows/main_companions.h"

struct MainPageControls {
  dui::COptionUI* optMyCourse = nullptr;
  dui::COptionUI* optMyQuestions = nullptr;
  dui::CControlUI* vlMain = nullptr;
  dui::CControlUI* hLayLesson = nullptr;
  dui::CControlUI* vLayNoLesson = nullptr;
  dui::CControlUI* vlQuestions = nullptr;
  dui::CControlUI* vlPersonInfo = nullptr;
  dui::CControlUI* vlDownSetInfo = nullptr;
  dui::CControlUI* browser = nullptr;  // the "cefcontrol", when the skin has one
};

class MainPages {
 public:
  static constexpr int kTabFont = 12;
  static constexpr int kActiveTabFont = 13;

  MainPages(MainPageControls controls, MainCompanions& companions) : c_(controls), companions_(companions) {}

  void ShowCourseView();
  void ShowNoLessonView();
  void ShowQuestionsView();
  // The course page body again (leaving the personal and settings panels).
  void ShowCourseBody();
  // WM_SHOWWINDOW of the main window.
  void OnMainShown(bool shown);

  // The course page with the tree, as at start-up with courses.
  void ShowLessonArea();

 private:
  static void Show(dui::CControlUI* c, bool show) {
    if (c) c->SetVisible(show);
  }

  MainPageControls c_;
  MainCompanions& companions_;
};

// True when the account has any course: a package group, a single package or a class.
bool HasCourses();
