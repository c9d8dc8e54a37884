// Content-Range values in the forms servers send, and what is not one.
#include "net/content_range.h"

#include <gtest/gtest.h>

namespace {

// Fields are compared only for rows expected to be valid, so the -1 values in invalid rows are
// never checked. The rows show that "*" yields -1, that the unit is matched without regard to
// case, that extra spaces and a trailing CRLF are accepted, and that a total too large for long
// long is refused.
TEST(ContentRangeTest, FormsAndMalformedValues) {
  struct Case {
    const char* text;
    bool valid;
    long long first, last, total;
  } cases[] = {
      {"bytes 0-99/100", true, 0, 99, 100},
      {"bytes 40960-65535/65536", true, 40960, 65535, 65536},
      {"bytes */65536", true, -1, -1, 65536},  // 416 form
      {"bytes 5-9/*", true, 5, 9, -1},         // total unknown
      {"BYTES  7-7/8\r\n", true, 7, 7, 8},
      {"bytes 65536-65535/65536", true, 65536, 65535, 65536},  // a 416 naming the range asked for
      {"bytes */*", false, -1, -1, -1},
      {"bytes 0-9", false, -1, -1, -1},
      {"items 0-9/10", false, -1, -1, -1},
      {"bytes -1-9/10", false, -1, -1, -1},
      {"bytes 0-9/10x", false, -1, -1, -1},
      {"bytes 0-9/99999999999999999999", false, -1, -1, -1},
      {"", false, -1, -1, -1},
  };
  for (const auto& c : cases) {
    const net::ContentRange r = net::ParseContentRange(c.text);
    EXPECT_EQ(r.valid, c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(r.first, c.first) << c.text;
    EXPECT_EQ(r.last, c.last) << c.text;
    EXPECT_EQ(r.total, c.total) << c.text;
  }
  // Only a real part can be continued.
  EXPECT_TRUE(net::ParseContentRange("bytes 0-99/100").IsPart());
  EXPECT_TRUE(net::ParseContentRange("bytes 5-9/*").IsPart());
  // This parses as valid, but first lies beyond last, so it is no part.
  EXPECT_FALSE(net::ParseContentRange("bytes 65536-65535/65536").IsPart());
  // Last byte 100 of a 100-byte total lies past the end.
  EXPECT_FALSE(net::ParseContentRange("bytes 0-100/100").IsPart());
  // The 416 form carries no range to continue.
  EXPECT_FALSE(net::ParseContentRange("bytes */100").IsPart());
}

}  // namespace
