// Keeps slow or hostile peers from holding the demo school's workers: every request
// gets a deadline for its head and one for its body, and a peer may hold only so many
// connections at once. Connections are tracked through the TLS layer (every
// connection is TLS): registered when the handshake starts, forgotten when the TLS
// object is freed. A connection past its deadline is shut down, which ends the
// worker's blocked read at once.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class ConnectionGuard {
 public:
  struct Limits {
    std::chrono::milliseconds headTimeout{10000};  // handshake, request line and headers
    std::chrono::milliseconds bodyTimeout{30000};  // request body and handler
    std::chrono::milliseconds idleTimeout{2000};   // wait for the next request on a kept connection
    int perPeer = 16;                              // simultaneous connections of one address
  };

  explicit ConnectionGuard(Limits limits);
  ~ConnectionGuard();
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  // Hooks the guard into the server's TLS context; call before listening. The guard
  // must outlive the server.
  void Install(httplib::SSLServer& server);

  // Request phases, called on the worker thread from the server's hooks.
  void OnHead(const httplib::Request& req);     // head read; the body (if any) follows
  void OnReplying(const httplib::Request& req);  // the reply is about to be written
  void OnReplied(const httplib::Request& req);  // reply written; the next request may come

  // True when the request announces a body (a length above zero, or chunked).
  static bool ExpectsBody(const httplib::Request& req);

 private:
  using Clock = std::chrono::steady_clock;
  struct Conn {
    int fd = -1;
    std::string peer;
    Clock::time_point deadline = Clock::time_point::max();
    bool cut = false;
  };

  static void InfoCallback(const SSL* ssl, int where, int ret);
  static void FreeCallback(void* parent, void* ptr, CRYPTO_EX_DATA* ad, int idx, long argl, void* argp);
  void Register(SSL* ssl);
  void Forget(uint64_t id);
  void SetDeadline(const httplib::Request& req, Clock::time_point deadline);
  void Watch();

  Limits limits_;
  int exIndex_ = -1;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  uint64_t nextId_ = 1;
  std::map<uint64_t, Conn> conns_;
  std::map<std::string, int> perPeer_;
  std::thread watcher_;
};
