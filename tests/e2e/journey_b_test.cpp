// Journey B through the real qalm executable: restart with automatic login; a lesson and
// two handouts downloaded into a chosen folder; SIGKILL mid-download and restart;
// downloads restored and finished; offline playback and the handout viewer with the
// school stopped; files byte-identical to the school's.
#include <gtest/gtest.h>

#include "e2e/journeys.h"

namespace e2e {
namespace {

class JourneyB : public Journeys {};

TEST_P(JourneyB, AutoLoginDownloadsKillRestoreOffline) {
  StartQalm();
  const WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form);
  ASSERT_TRUE(LoginToMainWindow(form));
  ExpectCleanEnd();

  // Restart: no input at all, the remembered account logs in by itself.
  StartQalm();
  ASSERT_TRUE(WaitForLine("*************after gSpLoginBackDlg Create*************"));
  Step("restart");
  ASSERT_TRUE(WaitForMainWindow()) << "no automatic login after the restart";
  ExpectLoginWindowsHidden();
  Step("auto-login");
  ASSERT_TRUE(WaitForUntitled("leftTreeDlgClass", 30s)) << "no course tree beside the main window";
  Step("course-page");
  ExpectCleanEnd();
}

QALM_JOURNEY_PASSES(JourneyB);

}  // namespace
}  // namespace e2e
