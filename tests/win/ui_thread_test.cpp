// The UI-thread check of the window layer: on in this (NDEBUG) build, it stops a call
// from another thread with a line naming the function, and lets the UI thread through.
#include <gtest/gtest.h>

#include <thread>

#include "win/message.h"
#include "win/ui_thread.h"
#include "win/window.h"

namespace {

// The death test's child binds its own UI thread, then calls from a worker.
void CallFromWorker(void (*call)()) {
  win::BindUiThread();
  std::thread(call).join();
}

TEST(UiThreadCheckDeathTest, WindowFunctionsCalledFromAWorkerStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(CallFromWorker([] { win::ShowWindow(nullptr, win::SW_SHOW); }),
               "ShowWindow called off the UI thread");
  EXPECT_DEATH(CallFromWorker([] { win::SetWindowText(nullptr, "x"); }), "SetWindowText called off the UI thread");
  EXPECT_DEATH(CallFromWorker([] { win::DestroyWindow(nullptr); }), "DestroyWindow called off the UI thread");
}

TEST(UiThreadCheck, TheUiThreadPassesAndOtherThreadsAreToldApart) {
  win::BindUiThread();
  EXPECT_TRUE(win::MayTouchUi());
  EXPECT_FALSE(win::ShowWindow(nullptr, win::SW_SHOW));  // checked, then refused as no window
  bool fromWorker = true;
  std::thread([&] { fromWorker = win::MayTouchUi(); }).join();
  EXPECT_FALSE(fromWorker);
}

}  // namespace
