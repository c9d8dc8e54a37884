// The fixture every journey of a student shares: two passes (a healthy school, and one
// with faults), the password login up to the main window, and the checks on the hand-over.
#pragma once

#include <chrono>
#include <string>

#include "e2e/journey.h"

namespace e2e {

// Each journey runs twice: against a healthy school, and against one with faults
// (slow API, dropped downloads, a failing class request), where it must still
// complete or show the message the program gives for that fault.
enum class Pass { Plain, Faults };

std::string PassName(const ::testing::TestParamInfo<Pass>& info);

// True when some file under folder holds the bytes of text.
bool AnyFileHolds(const std::string& folder, const std::string& text);

class Journeys : public Journey, public ::testing::WithParamInterface<Pass> {
 protected:
  void SetUp() override;

  // Password login with "记住密码" and "自动登录".
  void PasswordLogin(WindowRef form, const std::string& account, const std::string& password);

  // After a password login: the hand-over to the main window. In the faults pass the
  // first class request fails, so the main window returns at once to the login screen
  // with the expired-login tip; a second login then goes through.
  bool LoginToMainWindow(WindowRef form, const std::string& account = "zhangsan",
                             const std::string& password = "Xuexi2026");

  // A window of the client whatever its title (the tree panel has none, a tip is "tip").
  WindowRef WaitForUntitled(const std::string& className, std::chrono::milliseconds timeout);

  // The login windows are gone from the screen once the hand-over ran.
  void ExpectLoginWindowsHidden();
};

}  // namespace e2e

// Runs a journey's tests in both passes.
#define QALM_JOURNEY_PASSES(Fixture)                                                            \
  INSTANTIATE_TEST_SUITE_P(Passes, Fixture, ::testing::Values(::e2e::Pass::Plain, ::e2e::Pass::Faults), \
                           ::e2e::PassName)
