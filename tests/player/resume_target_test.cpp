// Where the first frame seeks to, from the lesson's remembered seconds.
#include <gtest/gtest.h>

#include "player/alivc_live_player.h"

namespace {

TEST(ResumeTarget, ResumesInsideTheVideoElseFromTheStart) {
  struct Case {
    const char* resume;
    int64_t durationMs;
    int64_t expected;
  } cases[] = {
      {"30", 60000, 30000},
      {"0", 60000, 0},
      {"", 60000, 0},
      {"abc", 60000, 0},
      {"12abc", 60000, 12000},      // a plain conversion reads the leading digits
      {"60", 60000, 0},             // finished: from the start, not the end
      {"61", 60000, 0},
      {"30", 0, 0},                 // duration not known yet
      {"-5", 60000, 0},
      {"4294968", 9000000000, 4294968000},  // no 32-bit wrap round
      {"99999999999999999999", 60000, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AlivcLivePlayer::ResumeTargetMs(c.resume, c.durationMs), c.expected)
        << "\"" << c.resume << "\" of " << c.durationMs;
  }
}

}  // namespace
