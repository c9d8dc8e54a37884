// Progress texts of lesson rows, the seconds read from reply fields and the lesson cache.
#include <gtest/gtest.h>

#include <limits>

#include "dui/label.h"
#include "windows/learn_progress.h"
#include "windows/lesson_cache.h"

namespace {

// Zero learned, or a duration of 0, gives 未学习; learned at or beyond the duration gives 已学完.
// Percentages are truncated but raised to at least 1%: 7/600 gives 1% and 599/600 gives 99%. The
// last row, (2^63−1)/2 over 2^63−1, needs a calculation that does not overflow int64 and gives
// 49%.
TEST(LearnProgress, TextsFollowThePercentRules) {
  struct Case {
    int64_t duration, learned;
    const char* text;
  };
  const Case cases[] = {
      {600, 0, "未学习"},     {600, 1, "1%"},       {600, 599, "99%"},    {600, 600, "已学完"},
      {600, 6000, "已学完"},  {0, 0, "未学习"},     {0, 500, "未学习"},   {600, 6, "1%"},
      {600, 7, "1%"},         {600, 300, "50%"},    {3, 1, "33%"},        {1, 0, "未学习"},
      {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max() / 2, "49%"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LearnProgressText(c.duration, c.learned), c.text) << c.duration << " " << c.learned;
}

TEST(LearnProgress, LabelKeepsTheLearnedSeconds) {
  dui::CLabelUI label;
  // 120 of 600 seconds is 20%. The learned seconds are kept as text in the label's user data.
  FormatLearnProgress(&label, 600, 120);
  EXPECT_EQ(label.GetText(), "20%");
  EXPECT_EQ(label.GetUserData(), "120");
  FormatLearnProgress(nullptr, 600, 120);  // no label: nothing happens
}

TEST(LearnProgress, SecondsFromReplyFields) {
  // Leading digits are read, so "12.5" gives 12. Empty text, non-numeric text and values out of
  // range give 0.
  EXPECT_EQ(ParseSeconds("1830"), 1830);
  EXPECT_EQ(ParseSeconds(""), 0);
  EXPECT_EQ(ParseSeconds("abc"), 0);
  EXPECT_EQ(ParseSeconds("12.5"), 12);
  EXPECT_EQ(ParseSeconds("99999999999999999999999"), 0);
}

TEST(LessonCacheTest, FirstReplyStaysAndProgressUpdatesTheVideo) {
  // The cache is a process-wide singleton, so it is cleared at the start and at the end.
  LessonCache& cache = LessonCache::Get();
  cache.Clear();
  LessonInfo a{"1", "1", "第一讲", "600", "", "vidA", "", "", "0", ""};
  LessonInfo b{"2", "2", "第二讲", "900", "", "vidB", "", "", "30", ""};
  // PutIfAbsent returns true only for a course key not yet present. A later reply for the same
  // key, even an empty one, leaves the first list in place. An empty list still makes the key
  // present.
  EXPECT_TRUE(cache.PutIfAbsent("c1", {a, b}));
  EXPECT_FALSE(cache.PutIfAbsent("c1", {}));
  ASSERT_EQ(cache.Lessons("c1")->size(), 2u);
  EXPECT_TRUE(cache.PutIfAbsent("c2", {}));
  EXPECT_TRUE(cache.Has("c2"));
  // SetLearned changes only the lesson whose video id matches. It returns false for an unknown
  // video or an unknown course.
  EXPECT_TRUE(cache.SetLearned("c1", "vidB", 450));
  EXPECT_EQ(cache.Lessons("c1")->at(1).learned_duration, "450");
  EXPECT_EQ(cache.Lessons("c1")->at(0).learned_duration, "0");
  EXPECT_FALSE(cache.SetLearned("c1", "vidZ", 1));
  EXPECT_FALSE(cache.SetLearned("nope", "vidA", 1));
  cache.Clear();
  EXPECT_EQ(cache.Lessons("c1"), nullptr);
}

}  // namespace
