#include "windows/login_worker.h"

#include <atomic>
#include <thread>

#include "api/course_replies.h"
#include "win/message.h"
#include "windows/login_ids.h"

namespace {
std::atomic<bool> gWorkerRunning{false};
}  // namespace

bool IsLoginWorkerRunning() { return gWorkerRunning.load(); }

bool StartLoginWorker(win::HWND notifyWindow) {
  bool expected = false;
  if (!gWorkerRunning.compare_exchange_strong(expected, true)) return false;
  // Detached: the thread owns nothing but the handle, and a handle that is gone by the
  // time it posts simply drops the message.
  std::thread([notifyWindow] {
    ParseGetMyCourse();  // fills CourseTree whatever the outcome
    win::PostMessage(notifyWindow, WM_LOGIN_DONE, 0, 0);
    gWorkerRunning.store(false);
  }).detach();
  return true;
}
