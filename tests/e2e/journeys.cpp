// The journeys' shared fixture.
#include "e2e/journeys.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/login_screen.h"

namespace e2e {

namespace lf = login_form;

// gtest appends this to each instantiated test's name, giving for example
// Passes/JourneyC.SmsLoginNoCoursesQuestionBankProfileLogout/Faults.
std::string PassName(const ::testing::TestParamInfo<Pass>& info) {
  return info.param == Pass::Plain ? "Plain" : "Faults";
}

bool AnyFileHolds(const std::string& folder, const std::string& text) {
  std::error_code ec;
  // With the error code, a folder that is missing or cannot be walked ends the loop and gives
  // false instead of throwing.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Only regular files are read; directories and other entries are skipped.
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str().find(text) != std::string::npos) return true;
  }
  return false;
}

void Journeys::SetUp() {
  Journey::SetUp();
  // Faults are armed only when the base set-up succeeded, and before the test body runs, so every
  // request of the faults pass meets them.
  if (!HasFatalFailure() && GetParam() == Pass::Faults) ArmSchoolFaults();
}

void Journeys::PasswordLogin(WindowRef form, const std::string& account, const std::string& password) {
  FillPasswordForm(form, account, password, true);
  Step("login-filled");
  ClickLogin(form);
}

bool Journeys::LoginToMainWindow(WindowRef form, const std::string& account,
                                              const std::string& password) {
  PasswordLogin(form, account, password);
  if (GetParam() == Pass::Faults) {
    // If the tip never shows within 90 s, this falls back to the ordinary main-window wait, so a
    // faults pass whose class request did not fail still gets through.
    if (!WaitForLine("MainDlg: 登陆失效，重新登陆", 90s)) return WaitForMainWindow();
    form = WaitForWindow(lf::kClass, 30s);
    if (!form) return false;
    Step("class-request-failed");
    // The second fill does not click "自动登录" again.
    FillPasswordForm(form, account, password, false);
    ClickLogin(form);
  }
  return WaitForMainWindow(90s);
}

WindowRef Journeys::WaitForUntitled(const std::string& className, std::chrono::milliseconds timeout) {
  WindowQuery query = ClientWindow(className);
  // An empty title matches a window of this class whatever its title.
  query.title.clear();
  return e2e::WaitForWindow(query, timeout);
}

void Journeys::ExpectLoginWindowsHidden() {
  EXPECT_TRUE(WaitForNoWindow(ClientWindow(lf::kClass), 10s));
  EXPECT_TRUE(WaitForNoWindow(ClientWindow(lf::kBackgroundClass), 10s));
}

}  // namespace e2e
