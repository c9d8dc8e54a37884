// The toolkit's UI-thread check: the paint manager's entry points and the controls'
// event and manager setters stop a call from another thread, in this build too.
#include <gtest/gtest.h>

#include <thread>

#include "dui/control.h"
#include "dui/paint_manager.h"
#include "win/message.h"

namespace dui {
namespace {

template <class F>
void CallFromWorker(F call) {
  win::BindUiThread();
  std::thread(call).join();
}

TEST(ToolkitUiThreadDeathTest, PaintManagerAndControlsRefuseOtherThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(CallFromWorker([] {
                 CPaintManagerUI pm;
                 pm.AddNotifier(nullptr);
               }),
               "AddNotifier called off the UI thread");
  EXPECT_DEATH(CallFromWorker([] {
                 CControlUI control;
                 control.SetManager(nullptr, nullptr, false);
               }),
               "SetManager called off the UI thread");
  EXPECT_DEATH(CallFromWorker([] {
                 CControlUI control;
                 TEventUI event;
                 control.DoEvent(event);
               }),
               "DoEvent called off the UI thread");
}

TEST(ToolkitUiThread, TheUiThreadPasses) {
  win::BindUiThread();
  CPaintManagerUI pm;
  EXPECT_FALSE(pm.AddNotifier(nullptr));  // checked, then refused as no notifier
  CControlUI control;
  control.SetManager(&pm, nullptr, false);
  EXPECT_EQ(control.GetManager(), &pm);
  control.SetManager(nullptr, nullptr, false);
}

}  // namespace
}  // namespace dui
