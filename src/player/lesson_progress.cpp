// The listener of reported learning progress.
#include "player/lesson_progress.h"

#include <cassert>

#include "win/message.h"

namespace {

LessonProgressListener& Listener() {
  static LessonProgressListener listener;
  return listener;
}

}  // namespace

void SetLessonProgressListener(LessonProgressListener listener) {
  assert(win::IsUiThread());
  Listener() = std::move(listener);
}

void NotifyLessonProgress(const std::string& classId, const std::string& vid, long long learned) {
  assert(win::IsUiThread());
  // A copy, so a listener that replaces itself does not run on freed state.
  LessonProgressListener listener = Listener();
  if (listener) listener(classId, vid, learned);
}
