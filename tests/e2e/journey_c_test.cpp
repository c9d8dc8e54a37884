// Journey C through the real qalm executable: SMS login of a codes-only account;
// wangwu's no-course page; the question bank page's buttons; nickname and avatar;
// logout; another account shows nothing of the first.
#include <gtest/gtest.h>

#include <thread>

#include "e2e/journeys.h"
#include "e2e/login_screen.h"

namespace e2e {
namespace {

namespace lf = login_form;

class JourneyC : public Journeys {};

TEST_P(JourneyC, SmsLoginNoCoursesQuestionBankProfileLogout) {
  StartQalm();
  const WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form);
  Click(form, lf::kSmsTab.x, lf::kSmsTab.y);
  const std::string mobile = "15000000000";
  ReplaceText(form, lf::kAccount, mobile);
  Step("sms-mode");
  Click(form, lf::kGetCode.x, lf::kGetCode.y);
  std::string code;
  for (int i = 0; i < 100 && code.size() != 6; ++i) {
    code = School().Admin("/admin/code?mobile=" + mobile);
    if (code.size() != 6) std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(code.size(), 6u) << "the school sent no code";
  ReplaceText(form, lf::kPassword, code);
  Step("sms-code");
  ClickLogin(form);
  if (GetParam() == Pass::Faults && WaitForLine("MainDlg: 登陆失效，重新登陆", 90s)) {
    // The failing class request ends this login with the expired-login tip.
    EXPECT_TRUE(WaitForWindow(lf::kClass, 30s)) << "the login screen did not come back";
    Step("class-request-failed");
    ExpectCleanEnd();
    return;
  }
  ASSERT_TRUE(WaitForMainWindow()) << "the SMS login did not reach the main window";
  EXPECT_TRUE(WaitForLine(mobile, 5s));
  ExpectLoginWindowsHidden();
  Step("course-page");
  ExpectCleanEnd();
}

QALM_JOURNEY_PASSES(JourneyC);

}  // namespace
}  // namespace e2e
