// The demo school under a hostile client: each case of the table runs its abuse while a
// normal request is made, asserts the school's answer to the abuse, and that the normal
// request succeeded meanwhile. Abusive peers connect from 127.0.0.2 and 127.0.0.3, so
// the limits per peer never touch the normal requests from 127.0.0.1.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Short limits keep the run in seconds; the abuse waits are generous multiples of them.
constexpr int kHeadTimeoutMs = 1500;
// Passed to the server as its body timeout; kCutWithin (8 s) is four times this and more than five
// times the head timeout, so a connection still open at the deadline was not cut by either
// timeout.
constexpr int kBodyTimeoutMs = 2000;
// Allowed connections per peer address. The slow-header case opens 2 * (6 - 1) = 10 connections,
// five per abusive address, one short of the share so refusals cannot pass for timeouts; the
// refusal case opens 6 + 4 = 10 from one address and wants at least 4 of them refused.
constexpr int kPerPeer = 6;
constexpr auto kCutWithin = 8s;  // a held connection must be closed by then

// curl write callback; returning the whole size * count tells curl every byte was taken, and any
// other count would end the transfer with a write error.
size_t Append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// result is curl's transfer code and status the HTTP code read from the reply, left at 0 when none
// arrived.
struct Reply {
  CURLcode result = CURLE_OK;
  long status = 0;
  std::string body;
};

// A request with curl; from: the local address to send from.
Reply Request(const DemoServer& server, const std::string& path, const std::string& form = "",
              const std::string& from = "127.0.0.1") {
  Reply r;
  // Each call uses its own easy handle, so the abuse threads and the main thread can issue
  // requests at once.
  CURL* h = curl_easy_init();
  const std::string url = server.BaseUrl() + path;
  const std::string ca = server.CaFile();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
  // With several threads running curl, NOSIGNAL keeps curl's timeouts from relying on signals.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Binding the source address is what makes the school see the request as coming from `from`, and
  // so what keeps abusive and normal requests in separate per-peer counts.
  curl_easy_setopt(h, CURLOPT_INTERFACE, from.c_str());
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
  // Only a non-empty form turns the request into a POST with a url-encoded body; with no form it
  // stays a GET.
  if (!form.empty()) curl_easy_setopt(h, CURLOPT_POSTFIELDS, form.c_str());
  r.result = curl_easy_perform(h);
  // Read even when perform failed, so a cut connection shows as status 0 next to the failing
  // result.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(h);
  return r;
}

// A TLS connection written byte by byte, for what curl will not send.
class RawTls {
 public:
  // Each member is checked on its own because Connect can stop after the socket, or after the TLS
  // objects, leaving the rest unset.
  ~RawTls() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
  }
  // False when the connection or its handshake fails.
  bool Connect(int port, const std::string& from) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
      return false;
    }
    ctx_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    return SSL_connect(ssl_) == 1;
  }
  // Writes the whole string in one TLS record write. With SIGPIPE ignored a write to a connection
  // the school closed returns an error here instead of killing the run, though the first write
  // after a close may still succeed locally.
  bool Send(const std::string& bytes) { return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0; }
  // Reads until the server closes (true) or `within` passes (false); got collects the bytes.
  bool ClosedWithin(std::chrono::milliseconds within, std::string* got = nullptr) {
    const auto deadline = Clock::now() + within;
    char buf[4096];
    while (Clock::now() < deadline) {
      // Bytes already decrypted inside OpenSSL are invisible to poll, so poll is consulted only
      // when none are pending. The wait is the time left but at least 1 ms, and a timeout or poll
      // error just loops back to the deadline check.
      if (SSL_pending(ssl_) == 0) {
        pollfd p{fd_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
      }
      const int n = SSL_read(ssl_, buf, sizeof buf);
      // Zero or a negative result, a clean close or an error alike, counts as closed.
      if (n <= 0) return true;
      if (got != nullptr) got->append(buf, static_cast<size_t>(n));
    }
    return false;
  }

 private:
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

// Each header in `extra` must end with CRLF; the final CRLF ends the head, and no body follows.
std::string Head(const std::string& method, const std::string& path, const std::string& extra) {
  return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

class DemoServerAbuseTest : public testing::Test {
 protected:
  // One school serves every case, started with the limits above so the test's counts and waits
  // match what it enforces.
  static void SetUpTestSuite() {
    signal(SIGPIPE, SIG_IGN);  // writes to connections the school has cut must fail, not kill
    server_ = std::make_unique<DemoServer>(std::vector<std::string>{
        "--head-timeout-ms", std::to_string(kHeadTimeoutMs), "--body-timeout-ms", std::to_string(kBodyTimeoutMs),
        "--per-peer", std::to_string(kPerPeer), "--workers", "24"});
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() { server_.reset(); }
  // Shared by all cases and destroyed in TearDownTestSuite.
  static inline std::unique_ptr<DemoServer> server_;
};

// Each abuse returns "" when the school answered as it should, else what went wrong. It
// calls started() once the abuse is in place, and the normal request goes out then.
struct AbuseCase {
  const char* name;
  // Runs on its own thread; started may be called more than once, and only the first call counts.
  std::function<std::string(DemoServer&, const std::function<void()>& started)> abuse;
};

// Maps a check to the case convention: empty string on success, the message otherwise.
std::string Expect(bool ok, const std::string& what) { return ok ? std::string() : what; }

// Cases run in order against the same server, so whatever one leaves behind (locked accounts, open
// connections) is still there for the next; the account cases each use an account or number other
// than the normal request's.
const AbuseCase kCases[] = {
    {"empty generated files answer at once",
     [](DemoServer& s, const std::function<void()>& started) {
       std::vector<std::future<Reply>> replies;
       for (int i = 0; i < 10; ++i) {
         const std::string from = i % 2 ? "127.0.0.2" : "127.0.0.3";
         replies.push_back(std::async(std::launch::async, [&s, i, from] {
           return Request(s, i % 2 ? "/files/big/0.bin" : "/files/big/00.bin", "", from);
         }));
       }
       // Signalled before collecting the replies, so the normal requests overlap the ten in
       // flight.
       started();
       for (auto& f : replies) {
         const Reply r = f.get();
         if (r.result != CURLE_OK || r.status != 200 || !r.body.empty()) return std::string("not an empty 200");
       }
       return std::string();
     }},
    {"headers sent a line at a time are cut",
     [](DemoServer& s, const std::function<void()>& started) {
       std::vector<std::unique_ptr<RawTls>> slow;
       // Each connection sends only the request line, so its head is never complete.
       for (int i = 0; i < 2 * (kPerPeer - 1); ++i) {
         slow.push_back(std::make_unique<RawTls>());
         if (!slow.back()->Connect(s.Port(), i % 2 ? "127.0.0.2" : "127.0.0.3")) return std::string("no connection");
         slow.back()->Send("GET /files/img/cover.png HTTP/1.1\r\n");
       }
       started();
       // One more header line every 200 ms: each read is quick, only the whole head is late.
       const auto until = Clock::now() + kCutWithin;
       // A send can still succeed right after the school closes, so a cut connection may be
       // noticed only on a later pass; open counts those that survived the last pass.
       size_t open = slow.size();
       while (open > 0 && Clock::now() < until) {
         open = 0;
         for (auto& c : slow) {
           if (c && !c->Send("X-Slow: 1\r\n")) c.reset();
           if (c) ++open;
         }
         std::this_thread::sleep_for(200ms);
       }
       return Expect(open == 0, std::to_string(open) + " slow connections still open");
     }},
    {"a body sent a byte at a time is cut",
     [](DemoServer& s, const std::function<void()>& started) {
       RawTls c;
       if (!c.Connect(s.Port(), "127.0.0.2")) return std::string("no connection");
       // 1000 bytes are promised and then sent one per loop with a 200 ms wait, which would take
       // over 200 s, far past kCutWithin, so only the body timeout can end this early.
       c.Send(Head("POST", "/api/login", "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1000\r\n"));
       started();
       const auto until = Clock::now() + kCutWithin;
       bool cut = false;
       while (!cut && Clock::now() < until) {
         // Cut once a write fails or the school closes within the wait.
         cut = !c.Send("a") || c.ClosedWithin(200ms);
       }
       return Expect(cut, "still open");
     }},
    {"connections past the peer's share are refused",
     [](DemoServer& s, const std::function<void()>& started) {
       std::vector<std::unique_ptr<RawTls>> held;
       int refused = 0;
       for (int i = 0; i < kPerPeer + 4; ++i) {
         auto c = std::make_unique<RawTls>();
         if (!c->Connect(s.Port(), "127.0.0.3")) ++refused;
         // Accepted connections are kept in held so the peer's count keeps rising; refused ones
         // are kept too, their partial state freed by the destructor.
         held.push_back(std::move(c));
       }
       started();
       return Expect(refused >= 4, "refused " + std::to_string(refused) + " of " + std::to_string(held.size()));
     }},
    {"a declared 1 GiB body gets 413 before it is sent",
     [](DemoServer& s, const std::function<void()>& started) {
       RawTls c;
       if (!c.Connect(s.Port(), "127.0.0.2")) return std::string("no connection");
       // 1073741824 bytes are declared and none are sent, so a 413 must come from the head alone.
       c.Send(Head("POST", "/api/login", "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1073741824\r\n"));
       started();
       std::string reply;
       c.ClosedWithin(kCutWithin, &reply);
       // rfind at 0 is a prefix test; the reply is cut to 40 bytes for the message.
       return Expect(reply.rfind("HTTP/1.1 413", 0) == 0, "reply: " + reply.substr(0, 40));
     }},
    {"chunked bodies are refused once past the cap",
     [](DemoServer& s, const std::function<void()>& started) {
       std::string report;
       // Four targets: a form route, the multipart upload route, an unknown route and a GET of a
       // file, so the cap must hold whether or not anything reads the body.
       for (const char* path : {"/api/login", "/api/user/changeAvatar?token=x", "/api/no/such/route", "/files/img/cover.png"}) {
         RawTls c;
         if (!c.Connect(s.Port(), "127.0.0.2")) return std::string("no connection");
         const bool multipart = std::string(path).find("Avatar") != std::string::npos;
         c.Send(Head(std::string(path).rfind("/files/", 0) == 0 ? "GET" : "POST", path,
                     std::string("Transfer-Encoding: chunked\r\nContent-Type: ") +
                         (multipart ? "multipart/form-data; boundary=b\r\n" : "application/x-www-form-urlencoded\r\n")));
         // The upload route first gets a real file part typed image/png, so it reads past the part
         // header into the chunks that follow.
         if (multipart) {
           const std::string part =
               "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
               "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n";
           char size[16];
           // Chunk sizes are hex, as the chunked encoding requires.
           std::snprintf(size, sizeof size, "%zx\r\n", part.size());
           c.Send(size + part + "\r\n");
         }
         // A chunk of 0x10000 = 65536 bytes; 64 MiB is 1024 such chunks.
         const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
         size_t sent = 0;
         // Up to 64 MiB: far past every cap, far short of what a capless reader would take.
         while (sent < (64u << 20) && c.Send(chunk)) sent += 0x10000;
         // Reported only when every chunk went out, since a few writes can still succeed locally
         // after the school stops reading.
         if (sent >= (64u << 20)) report += std::string(path) + " read 64 MiB; ";
       }
       // Signalled only after all four targets, so here the normal request follows the abuse
       // instead of overlapping it.
       started();
       return report;
     }},
    {"wrong passwords lock the account, even for the right one",
     [](DemoServer& s, const std::function<void()>& started) {
       // Eight wrong passwords from one address; the right one then comes from another, so a 429
       // shows the lock is on the account, not on the address.
       for (int i = 0; i < 8; ++i) Request(s, "/api/login", "username=lisi&password=guess" + std::to_string(i), "127.0.0.2");
       started();
       const Reply right = Request(s, "/api/login", "username=lisi&password=Li%26si%3D2026", "127.0.0.3");
       return Expect(right.body.find("\"code\":429") != std::string::npos, "right password after guesses: " + right.body);
     }},
    {"new codes do not buy new guesses",
     [](DemoServer& s, const std::function<void()>& started) {
       const std::string mobile = "18612345678";
       for (int round = 0; round < 2; ++round) {
         Request(s, "/api/sms/sendCallByTts", "mobile=" + mobile, "127.0.0.3");
         const std::string code = s.Admin("/admin/code?mobile=" + mobile);
         for (int i = 0; i < 4; ++i) {
           // Sends 000001 when the real code is 000000 and 000000 otherwise, so each of the four
           // tries is surely wrong; two rounds make eight wrong guesses spread over two codes.
           Request(s, "/api/login/smslogin", "mobile=" + mobile + "&code=" + (code == "000000" ? "000001" : "000000"),
                   "127.0.0.3");
         }
       }
       // A third code is issued; the right code must still meet a 429, so issuing codes does not
       // reset the count.
       Request(s, "/api/sms/sendCallByTts", "mobile=" + mobile, "127.0.0.3");
       started();
       const std::string code = s.Admin("/admin/code?mobile=" + mobile);
       const Reply right = Request(s, "/api/login/smslogin", "mobile=" + mobile + "&code=" + code, "127.0.0.2");
       return Expect(right.body.find("\"code\":429") != std::string::npos, "right code after guesses: " + right.body);
     }},
    {"text that is not UTF-8 is refused",
     [](DemoServer& s, const std::function<void()>& started) {
       const Reply login = Request(s, "/api/login", "username=wangwu&password=Wangwu123", "127.0.0.2");
       const size_t at = login.body.find("\"token\":\"");
       if (at == std::string::npos) return "no login: " + login.body;
       // The key "token":" is 9 characters long; the token is the 32 characters after it.
       const std::string token = login.body.substr(at + 9, 32);
       started();
       // %FF%FE decode to bytes that are never valid UTF-8.
       const Reply bad = Request(s, "/api/user/updateInfo", "token=" + token + "&nickname=%FF%FEx&qq=&addressId=&address=",
                                 "127.0.0.2");
       const Reply info = Request(s, "/api/user/myInfo", "token=" + token, "127.0.0.2");
       // The update must get a 400 envelope, and the profile must still carry a nickname holding
       // no 0xFF byte, so nothing of the bad text was stored.
       return Expect(bad.body.rfind("{\"code\":400", 0) == 0 && info.body.find("\"nickname\":\"") != std::string::npos &&
                         info.body.find('\xFF') == std::string::npos,
                     "update: " + bad.body + " info: " + info.body);
     }},
    {"paid files need a signed address",
     [](DemoServer& s, const std::function<void()>& started) {
       // Nothing to set up, so the normal requests start before the fetch.
       started();
       const Reply r = Request(s, "/files/handouts/1010101.pdf", "", "127.0.0.2");
       return Expect(r.status == 403, "status " + std::to_string(r.status));
     }},
};

TEST_F(DemoServerAbuseTest, EachAbuseIsAnsweredWhileNormalRequestsSucceed) {
  for (const AbuseCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Printed as each case begins, so a hanging case can be told apart from the others in the log.
    std::fprintf(stderr, "case: %s\n", c.name);
    std::promise<void> startedPromise;
    std::future<void> startedFuture = startedPromise.get_future();
    auto outcome = std::async(std::launch::async, [&] {
      bool signalled = false;
      auto started = [&] {
        // The flag stops a second set_value, which would throw.
        if (!signalled) startedPromise.set_value();
        signalled = true;
      };
      std::string result = c.abuse(*server_, started);
      // Called again after the abuse returns, so a case that fails before calling started still
      // releases the waiting main thread.
      started();
      return result;
    });
    startedFuture.wait();
    const Reply normal = Request(*server_, "/api/login", "username=zhangsan&password=Xuexi2026");
    EXPECT_EQ(normal.result, CURLE_OK);
    EXPECT_NE(normal.body.find("\"code\":200"), std::string::npos) << normal.body;
    const Reply file = Request(*server_, "/files/img/cover.png");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(outcome.get(), "");
  }
}

}  // namespace
