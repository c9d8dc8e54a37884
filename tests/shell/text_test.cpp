// Formatters and conversions as tables of cases.
#include <gtest/gtest.h>

#include "shell/text.h"

namespace {

TEST(FormatDuration, Table) {
  // Below an hour the text is minutes and seconds. From 3600 the hours are added and not limited
  // to two digits, so 360000 gives "100:00:00".
  const std::pair<int64_t, const char*> cases[] = {
      {0, "00:00"},       {1, "00:01"},       {59, "00:59"},         {60, "01:00"},        {600, "10:00"},
      {3599, "59:59"},    {3600, "01:00:00"}, {3661, "01:01:01"},    {36000, "10:00:00"}, {360000, "100:00:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

TEST(ScaleByteCount, Table) {
  // The unit falls as the size grows: 3 below 1 MiB, 2 below 1 GiB, 1 below 1 TiB and 0 above
  // that. The value is divided down and truncated but never below 1, so 0 and -5 give 1, and 3*G-1
  // gives 2 with unit 1.
  constexpr int64_t K = 1024, M = K * K, G = M * K, T = G * K;
  struct Case {
    int64_t bytes, value;
    int unit;
  } cases[] = {
      {0, 1, 3},         {-5, 1, 3},          {1023, 1, 3},   {1024, 1, 3},   {1536, 1, 3},     {10 * K, 10, 3},
      {M - 1, 1023, 3},  {M, 1, 2},           {5 * M + 7, 5, 2}, {G, 1, 1},   {3 * G - 1, 2, 1}, {T, 1, 0},
      {1500 * T, 1500, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 makes a call that leaves the unit unset fail the check.
    int unit = -1;
    EXPECT_EQ(ScaleByteCount(c.bytes, unit), c.value) << c.bytes;
    EXPECT_EQ(unit, c.unit) << c.bytes;
  }
}

TEST(FileNameOfUrl, Table) {
  // The name follows the last "/" when there is one, so "a/b\c" keeps "b\c". A backslash splits
  // only when no slash is present. A text with no separator, or one ending in a separator, gives
  // an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"https://h/a/b/c.pdf", "c.pdf"}, {"a/b\\c", "b\\c"}, {"a\\b\\c", "c"}, {"plain", ""},
      {"", ""},                         {"dir/", ""},       {"/x", "x"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(FileNameOfUrl(url), name) << url;
}

TEST(IsNumeric, Table) {
  // Surrounding spaces, a sign and an exponent are accepted. An inner space, trailing letters, or
  // text that is empty or only spaces are not.
  const std::pair<const char*, bool> cases[] = {
      {"12", true},  {" 1.5 ", true}, {"1e3", true}, {"+7", true},   {"-0.25", true},
      {"", false},   {"12a", false},  {"1 2", false}, {"abc", false}, {"  ", false},
  };
  for (const auto& [text, numeric] : cases) EXPECT_EQ(IsNumeric(text), numeric) << '"' << text << '"';
}

TEST(Utf16, RoundTripsAndKeepsInvalidBytes) {
  // The emoji lies outside the basic plane, so it becomes the surrogate pair 0xD83D 0xDE00.
  EXPECT_EQ(Utf8ToUtf16("a中😀"), (std::u16string{u'a', u'中', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("岚禾网校 😀")), "岚禾网校 😀");
  // A byte that is not UTF-8 is widened by value, as a byte-wise conversion does.
  EXPECT_EQ(Utf8ToUtf16("\xB5x"), (std::u16string{0x00B5, u'x'}));
  std::string le;
  AppendUtf16Le(le, "A中");
  // Each unit is written low byte first with no terminator: "A" gives 41 00 and U+4E2D gives 2D
  // 4E.
  EXPECT_EQ(le, std::string("A\0\x2D\x4E", 4));
}

TEST(CodePages, Utf8LocaleConversionsAreIdentityAndRepairBadBytes) {
  EXPECT_EQ(MultiToWide(CP_UTF8, "岚禾"), "岚禾");
  EXPECT_EQ(WideToMulti(CP_UTF8, "岚禾"), "岚禾");
  EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi("网校 ok")), "网校 ok");
  // The invalid byte 0xFF is replaced by U+FFFD, whose UTF-8 form is EF BF BD, while the valid
  // bytes around it pass through unchanged.
  EXPECT_EQ(MultiToWide(CP_UTF8, "a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(MultiToWide(CP_ACP, ""), "");
}

}  // namespace
