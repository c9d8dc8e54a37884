// Without the demo school's CA among the trusted ones its pages do not load: the
// certificate error is reported as a load error and nothing is shown.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plain_host.h"
#include "support/demo_server.h"
#include "support/temp_dir.h"
#include "web/load_error.h"

namespace {

// Before the environment starts the framework: trust only a CA of our own that
// signed nothing of the demo school's.
const TempDir gCaDir;
const bool kNoCa = [] {
  const std::string base = gCaDir.path();
  if (base.empty()) return false;
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj /CN=other-ca -keyout '" +
                          base + "/key.pem' -out '" + base + "/ca.pem' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  return g_setenv("QALM_CA_FILE", (base + "/ca.pem").c_str(), TRUE) != FALSE;
}();

TEST(UntrustedServer, CertificateErrorFailsTheLoad) {
  ASSERT_TRUE(kNoCa);
  DemoServer server;
  ASSERT_TRUE(server.Start());
  const std::string url = server.BaseUrl() + "/course.html";
  webtest::PlainHost p(url);
  ASSERT_TRUE(webtest::RunUntil([&] { return p.errorCode != 0; }));
  EXPECT_EQ(p.errorCode, web::ERR_CERT_AUTHORITY_INVALID) << p.errorText;
  EXPECT_EQ(p.errorUrl, url);
  webtest::RunFor(300);
  EXPECT_NE(p.Title(), "岚禾网校 · 选课中心");
}

}  // namespace
