/*
 * Switches the main window's pages by changing the visibility of the controls in MainPageControls
 * and by showing or hiding the tree window through MainCompanions. Show skips a null control, so a
 * skin that lacks one of them still works. Whether CourseTree holds any course decides between the
 * lesson area and the no-lesson page.
 */
#include "windows/main_pages.h"

#include "api/course_tree.h"

bool HasCourses() {
  const CourseTree& tree = CourseTree::Get();
  return !tree.gpPackage.empty() || !tree.singlePackage.empty() || !tree.classes.empty();
}

void MainPages::ShowLessonArea() {
  Show(c_.hLayLesson, true);
  Show(c_.vLayNoLesson, false);
  Show(c_.vlQuestions, false);
  companions_.ShowTree(true);
}

// The tab fonts change first, even without courses, so the course tab reads as active over the
// no-lesson page. The browser is hidden in both cases.
void MainPages::ShowCourseView() {
  if (c_.optMyCourse) c_.optMyCourse->SetFont(kActiveTabFont);
  if (c_.optMyQuestions) c_.optMyQuestions->SetFont(kTabFont);
  Show(c_.browser, false);
  if (!HasCourses()) {
    ShowNoLessonView();
    return;
  }
  ShowLessonArea();
  ShowCourseBody();
}

void MainPages::ShowCourseBody() {
  Show(c_.vlMain, true);
  Show(c_.vlPersonInfo, false);
  Show(c_.vlDownSetInfo, false);
}

void MainPages::ShowNoLessonView() {
  Show(c_.hLayLesson, false);
  Show(c_.vLayNoLesson, true);
  Show(c_.vlQuestions, false);
  companions_.ShowTree(false);
}

void MainPages::ShowQuestionsView() {
  if (c_.optMyCourse) c_.optMyCourse->SetFont(kTabFont);
  if (c_.optMyQuestions) c_.optMyQuestions->SetFont(kActiveTabFont);
  Show(c_.hLayLesson, false);
  Show(c_.vLayNoLesson, false);
  Show(c_.vlQuestions, true);
  companions_.ShowTree(false);
  Show(c_.browser, true);
}

// Hiding the main window hides both companions. When it is shown with courses, the tree follows
// the selected tab; with neither tab selected, the tree stays as it was. The shadow is shown
// whenever the window is shown.
void MainPages::OnMainShown(bool shown) {
  if (!shown) {
    companions_.ShowTree(false);
    companions_.ShowShadow(false);
    return;
  }
  if (!HasCourses())
    ShowNoLessonView();
  else if (c_.optMyCourse && c_.optMyCourse->IsSelected())
    companions_.ShowTree(true);
  else if (c_.optMyQuestions && c_.optMyQuestions->IsSelected())
    companions_.ShowTree(false);
  companions_.ShowShadow(true);
}
