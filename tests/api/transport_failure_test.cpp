// Transfers that must fail: a certificate from an unknown authority and a closed port.
// A process of its own, because settings are read once and here name no CA file.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "api/account_replies.h"
#include "api/http_client.h"
#include "log_capture.h"
#include "support/demo_server.h"

namespace {

TEST(TransportFailureTest, UntrustedCertificateFailsVerification) {
  unsetenv("QALM_CA_FILE");
  DemoServer server;
  ASSERT_TRUE(server.Start());
  LogCapture log;
  std::string reply;
  const std::string url = server.BaseUrl() + "/api/login";
  EXPECT_FALSE(HttpClient::Instance().Post(url, "username=zhangsan&password=Xuexi2026", reply));
  EXPECT_EQ(reply, "");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"E " + url + " curl ret:60"});
}

TEST(TransportFailureTest, ConnectionRefused) {
  // A port that was just free and has no listener.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  close(fd);
  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/api/Apibook/playAuth?vid=v";
  LogCapture log;
  std::string reply;
  EXPECT_FALSE(HttpClient::Instance().Get(url, reply));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"E " + url + " curl ret:7"});
}

}  // namespace
