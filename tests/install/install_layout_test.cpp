// `cmake --install` into a scratch root: the tree a user gets, and the installed
// launcher starting the client from its own read-only folder against the demo school,
// with no setting but the school's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/journey.h"
#include "e2e/login_screen.h"
#include "install_support.h"

namespace {

using e2e::Journey;
using namespace std::chrono_literals;

class Installed : public Journey {};

TEST_F(Installed, ScratchPrefixStartsFromItsOwnFolder) {
  const std::string root = Home().Root() + "/destdir";
  std::string out;
  ASSERT_EQ(install_check::Run("DESTDIR='" + root + "' '" QALM_CMAKE_COMMAND "' --install '" QALM_BINARY_DIR
                               "' --prefix /usr",
                               &out),
            0)
      << out;
  install_check::ExpectInstalledTree(root);

  // A system install's program folder is read-only: the day log goes to the state folder.
  const std::string program = root + "/usr/lib/qalm";
  ASSERT_EQ(chmod(program.c_str(), 0555), 0);
  StartQalm(root + "/usr/bin/qalm", program);
  const e2e::WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form) << "the installed client showed no login form";
  Step("installed-login-screen");
  ExpectStartupLines();
  // Journey A's first steps: a password login reaches the hand-over.
  e2e::FillPasswordForm(form, "zhangsan", "Xuexi2026", true);
  e2e::ClickLogin(form);
  EXPECT_NE(WaitForHandOver(), HandOver::Failed) << "the installed client did not log in";
  Step("installed-after-login");
  // (root may write anywhere, so there the log stays beside the executable.)
  if (geteuid() != 0) {
    EXPECT_EQ(Log().Path().rfind(Home().StateHome() + "/qalm/log/", 0), 0u) << Log().Path();
    EXPECT_FALSE(std::filesystem::exists(program + "/log"));
  }
  ExpectCleanEnd();
}

}  // namespace
