// HTTPS pages of the demo school: its certificate is trusted only because it
// verifies against the configured CA, and the question bank's buttons reach the
// host window through app.call.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "plain_host.h"
#include "support/demo_server.h"
#include "web/tls_trust.h"

using webtest::PlainHost;
using webtest::RunUntil;

namespace {

// A CA of its own that signed nothing of the demo school's.
std::string OtherCa() {
  // Generated once per process. The result is empty if openssl fails, and in that case its test
  // row still expects the certificate to be untrusted.
  static const std::string path = [] {
    const std::string out = webtest::TempDir() + "other-ca.pem";
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj /CN=other-ca -keyout '" +
                            webtest::TempDir() + "other-ca-key.pem' -out '" + out + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0 ? out : std::string();
  }();
  return path;
}

class DemoSchool : public ::testing::Test {
 protected:
  // One server is shared by every test in the suite. A failed start fails the suite setup.
  static void SetUpTestSuite() {
    server_ = new DemoServer;
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static DemoServer* server_;
};

DemoServer* DemoSchool::server_ = nullptr;

TEST_F(DemoSchool, ServerCertificateVerifiesOnlyForItsHostsAndCa) {
  GTlsCertificate* cert =
      g_tls_certificate_new_from_file((server_->AssetsDir() + "/server.pem").c_str(), nullptr);
  ASSERT_NE(cert, nullptr);
  const std::string ca = server_->CaFile();
  const struct {
    const char* host;
    std::string caFile;
    bool trusted;
  } cases[] = {
      {"127.0.0.1", ca, true},
      {"localhost", ca, true},
      {"school.example.com", ca, false},
      {"127.0.0.1", server_->AssetsDir() + "/server.pem", true},  // the certificate itself, pinned
      {"127.0.0.1", OtherCa(), false},
      {"127.0.0.1", server_->AssetsDir() + "/no-such-ca.pem", false},
      {"127.0.0.1", "", false},
      {"", ca, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(web::VerifyWithCaFile(cert, c.host, 443, c.caFile) == 0, c.trusted) << c.host << " " << c.caFile;
  g_object_unref(cert);
}

TEST_F(DemoSchool, QuestionBankCallsTheClientAndShowsTheAnswer) {
  const std::string url = server_->BaseUrl() + "/Tiku/index/index.html";
  PlainHost p(url);
  // The recording host answers each call with this data, which the page then writes to its log.
  p.host.autoReply = true;
  p.host.replyData = "已暂停";
  ASSERT_TRUE(p.WaitTitle("岚禾网校 · 题库")) << p.Title() << " error " << p.errorCode << " " << p.errorText;
  EXPECT_EQ(p.errorCode, 0);
  GtkWidget* view = p.GetBrowser()->GetWidget();
  EXPECT_EQ(webtest::EvalJs(view, "document.getElementById('state').textContent"), "已连接岚禾网校客户端");

  webtest::EvalJs(view, "document.getElementById('pause').click(); document.getElementById('seek').click();");
  // Waits for the second button's message, then also checks the first button's message and the
  // last params of each.
  ASSERT_TRUE(RunUntil([&] { return p.host.Count(1527) == 1; }));
  ASSERT_NE(p.host.Last(1536), nullptr);
  EXPECT_EQ(p.host.Last(1536)->params, "{}");
  EXPECT_EQ(p.host.Last(1527)->params, R"({"time":90})");
  EXPECT_TRUE(RunUntil([&] {
    return webtest::EvalJs(view, "document.getElementById('log').textContent").find("暂停视频 回复：code=0，data=已暂停") !=
           std::string::npos;
  }));
}

TEST_F(DemoSchool, CoursePageLoads) {
  PlainHost p(server_->BaseUrl() + "/course.html");
  ASSERT_TRUE(p.WaitTitle("岚禾网校 · 选课中心")) << p.errorText;
  // lastStatus holds the status passed to OnLoadEnd, here the HTTP 200 of the page.
  EXPECT_EQ(p.lastStatus, 200);
}

}  // namespace
