// Journey D through the real qalm executable: the login expires mid-session; a new class
// returns to the login screen with "登陆失效，重新登陆"; logging in again works; a second
// qalm brings back the hidden main window.
#include <gtest/gtest.h>

#include <map>

#include "e2e/journeys.h"
#include "e2e/login_screen.h"

namespace e2e {
namespace {

namespace lf = login_form;

class JourneyD : public Journeys {};

TEST_P(JourneyD, ExpiredLoginAndSecondStart) {
  StartQalm();
  WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form);
  ASSERT_TRUE(LoginToMainWindow(form));
  const WindowRef tree = WaitForUntitled("leftTreeDlgClass", 30s);
  ASSERT_TRUE(tree) << "no course tree beside the main window";
  // The first class is selected and listed (its class request answered).
  ASSERT_TRUE(WaitForLine("InitWindow Complete", 30s));
  Step("course-page");

  // The school ends the login; the next class asks for its lessons and meets it. The
  // tree opens with the first exam's package unfolded: the exam (60), the package
  // (44), then its classes (44 each); the second class is selected by mouse.
  // The first armed fault that matches takes a request: in the faults pass the slow
  // API is armed again behind the expiry.
  if (GetParam() == Pass::Faults) {
    ASSERT_FALSE(School().Admin("/admin/clear").empty());
  }
  ASSERT_FALSE(School().Admin("/admin/fault?prefix=/api/user/myClass&kind=expired&count=1").empty());
  if (GetParam() == Pass::Faults) {
    ASSERT_FALSE(School().Admin("/admin/fault?prefix=/api/&kind=delay&count=100000&value=2000").empty());
  }
  Click(tree, 120, 60 + 44 + 44 + 22);
  EXPECT_TRUE(WaitForUntitled("MessageBoxDlgClass", 10s)) << "no \"登陆失效，重新登陆\" tip";
  Step("expired-tip");
  EXPECT_TRUE(WaitForNoWindow(ClientWindow("mainDlgClass"), 20s)) << "the main window stayed";
  form = WaitForWindow(lf::kClass, 20s);
  ASSERT_TRUE(form) << "the login screen did not come back";
  EXPECT_TRUE(WaitForWindow(lf::kBackgroundClass, 5s));
  Step("back-to-login");
  bool tipLogged = false;
  for (const std::string& line : Log().LinesOf(Qalm().Pid()))
    tipLogged = tipLogged || line.find("登陆失效，重新登陆") != std::string::npos;
  EXPECT_TRUE(tipLogged);

  // Logging in again opens a fresh main window with its tree.
  FillPasswordForm(form, "zhangsan", "Xuexi2026", false);
  ClickLogin(form);
  EXPECT_TRUE(WaitForWindow("mainDlgClass", 30s)) << "no main window after the second login";
  EXPECT_TRUE(WaitForUntitled("leftTreeDlgClass", 20s));
  Step("logged-in-again");

  // The title bar's close button hides the main window into the notification area
  // (an 800-wide window: the 32-pixel button ends 10 pixels from the right edge, 22
  // below the top); a second qalm brings it back and ends.
  const WindowRef main = WaitForWindow("mainDlgClass", 10s);
  ASSERT_TRUE(main);
  Click(main, 800 - 1 - 10 - 16, 1 + 22 + 16);
  ASSERT_TRUE(WaitForNoWindow(ClientWindow("mainDlgClass"), 10s)) << "the close button did not hide the main window";
  Step("hidden-in-tray");
  std::map<std::string, std::string> env = Home().Environment();
  for (auto& [name, value] : SchoolSettings()) env[name] = value;
  Client second(BuildExecutable(), env);
  ASSERT_TRUE(second.Start());
  EXPECT_EQ(second.WaitExit(60s), 0) << "the second qalm did not hand over and end";
  EXPECT_TRUE(WaitForWindow("mainDlgClass", 20s)) << "the second qalm did not bring the main window back";
  Step("brought-back");
  ExpectCleanEnd();
}

QALM_JOURNEY_PASSES(JourneyD);

}  // namespace
}  // namespace e2e
