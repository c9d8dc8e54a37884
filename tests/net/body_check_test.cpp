// Bodies that are plainly not media, told from media by type and by their start.
#include "net/body_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BodyCheckTest, TextAnswersAreNotMedia) {
  const std::string ts = std::string("\x47\x40\x11\x10\x00\x42", 6);
  const std::string pdf = "%PDF-1.4\n1 0 obj\n";
  const std::string key = std::string("\x8f\x01{\"\xfe\x22\x10\x00\x91\x92\x93\x94\x95\x96\x97\x98", 16);
  struct Case {
    const char* type;
    std::string head;
    bool notMedia;
  } cases[] = {
      {"text/plain", "service temporarily unavailable", true},    // the "nonjson" answer
      {"text/html; charset=utf-8", "<html><body>500</body></html>", true},
      {"application/json", "{\"code\":500}", true},
      {"application/problem+json", "{}", true},
      {"", "  <!DOCTYPE html><html>", true},                       // untyped error page
      {"application/octet-stream", "{\"code\":401,\"msg\":\"x\"}", true},
      {"video/mp2t", ts, false},
      {"application/pdf", pdf, false},
      {"", pdf, false},
      {"application/octet-stream", key, false},                    // binary that contains {"
      {"", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(net::IsPlainlyNotMedia(c.type, c.head), c.notMedia) << c.type << " " << c.head;
}

}  // namespace
