// The application file that configures the VOD service.
#include <gtest/gtest.h>

#include "vod/service.h"

namespace {

TEST(ServiceFile, ReadsEndpointAndKey) {
  struct Case {
    const char* text;
    bool ok;
    const char* endpoint;
    const char* appKey;
  } cases[] = {
      {"endpoint=https://127.0.0.1:8443\nappKey=abc\n", true, "https://127.0.0.1:8443", "abc"},
      {"# comment\r\n  endpoint = https://h/ \r\n", true, "https://h", ""},
      {"appKey=abc\n", false, "", ""},
      {"", false, "", ""},
  };
  // Per these cases, lines starting with # are skipped and spaces and CR around keys and values
  // are trimmed. A trailing slash is dropped from the endpoint, a missing appKey stays empty, and
  // a text without an endpoint is refused.
  for (const auto& c : cases) {
    vod::ServiceConfig config;
    EXPECT_EQ(vod::ParseServiceFile(c.text, config), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(config.endpoint, c.endpoint);
      EXPECT_EQ(config.appKey, c.appKey);
    }
  }
}

TEST(ServiceFile, AMissingFileLeavesTheServiceUnconfigured) {
  // This call passes only the file, unlike ConnectService. No test in this file configures the
  // service, so the later lookup meets an unconfigured service.
  EXPECT_FALSE(vod::InitPrivateService("/nonexistent/encryptedApp.dat"));
  vod::MediaInfo info;
  vod::ErrorInfo error;
  vod::VidAuthSource source;
  source.InitWithVid("v", "auth", "cn-shanghai");
  EXPECT_FALSE(vod::ResolvePlayInfo(source, info, error));
  EXPECT_EQ(error.code, vod::kErrorServiceNotInitialized);
}

}  // namespace
