// The shared transport policy against the demo school: the stall limit ends a
// transfer that receives nothing, and nothing but http/https is ever fetched.
#include "net/transport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "support/demo_server.h"

namespace {

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

CURLcode Fetch(const std::string& url, const net::TransportPolicy& policy) {
  net::EnsureCurlGlobalInit();
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  net::ApplyTransportPolicy(curl, policy);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return rc;
}

class TransportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new DemoServer();
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  net::TransportPolicy Policy() const {
    net::TransportPolicy p;
    p.caFile = server_->CaFile();
    return p;
  }
  static DemoServer* server_;
};

DemoServer* TransportTest::server_ = nullptr;

TEST_F(TransportTest, AServerThatSendsNothingFailsAtTheStallLimit) {
  const std::string path = "/files/handouts/1010101.pdf";
  EXPECT_EQ(Fetch(server_->BaseUrl() + path, Policy()), CURLE_OK);
  // The server answers only after four seconds; a one-second limit gives up first.
  ASSERT_NE(server_->Admin("/admin/fault?prefix=" + path + "&kind=delay&count=1&value=4000").find("200"),
            std::string::npos);
  net::TransportPolicy quick = Policy();
  quick.stallSeconds = 1;
  EXPECT_EQ(Fetch(server_->BaseUrl() + path, quick), CURLE_OPERATION_TIMEDOUT);
  server_->Admin("/admin/clear");
}

TEST_F(TransportTest, OnlyHttpAndHttpsAreFetched) {
  EXPECT_EQ(Fetch("file:///etc/passwd", Policy()), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(Fetch("ftp://127.0.0.1:1/x", Policy()), CURLE_UNSUPPORTED_PROTOCOL);
  // TLS verification is on: without the school's CA its certificate is refused.
  net::TransportPolicy noCa;
  EXPECT_EQ(Fetch(server_->BaseUrl() + "/files/handouts/1010101.pdf", noCa), CURLE_PEER_FAILED_VERIFICATION);
}

}  // namespace
