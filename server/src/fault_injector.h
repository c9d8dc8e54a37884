// Faults for tests, armed per path prefix through /admin/fault: each armed fault hits
// the next `count` requests whose path starts with its prefix. Thread-safe.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum class FaultKind {
  kDelay,      // value = milliseconds; the request is then answered normally
  kDrop,       // value = bytes of the body sent before the connection is cut
  kHttp500,    // status 500 with an HTML body
  kNonJson,    // status 200 with a body that is not JSON
  kExpired,    // the school's reply to an expired login token
  kNotFound,   // status 404
  kSlow,       // value = bytes a second the body is sent at; the answer is otherwise normal
};

struct Fault {
  FaultKind kind = FaultKind::kDelay;
  int64_t value = 0;
};

class FaultInjector {
 public:
  // Arms a fault; kind is "delay", "drop", "500", "nonjson", "expired", "404" or "slow"
  // (which needs a positive rate).
  bool Arm(const std::string& prefix, const std::string& kind, int count, int64_t value);
  void Clear();
  // Takes one hit of the first armed fault matching path, if any.
  std::optional<Fault> Take(const std::string& path);

  // The server's hooks: faults are applied before routing, and a dropped connection is
  // cut (a slow one paced) while the body is written. Both run on the request's worker thread.
  httplib::Server::HandlerResponse BeforeRouting(const httplib::Request& req, httplib::Response& res);
  void AfterRouting(httplib::Response& res);

 private:
  struct Armed {
    std::string prefix;
    Fault fault;
    int remaining = 0;
  };
  std::mutex mutex_;
  std::vector<Armed> armed_;
};
