// Fault injection. A drop is decided before routing but carried out after it, when the
// real response is known: the body is cut after the armed number of bytes while the
// announced Content-Length stays, so the client sees a truncated transfer. A slow body
// is paced the same way: complete and correct, only late.
#include "fault_injector.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "envelope.h"
#include "url_signer.h"

namespace {

// httplib handles one request start to end on one thread, so the pre-routing decision
// reaches the post-routing step through a thread-local.
thread_local int64_t tDropAfter = -1;
thread_local int64_t tBytesPerSecond = 0;

std::optional<FaultKind> KindOf(const std::string& name) {
  if (name == "delay") return FaultKind::kDelay;
  if (name == "drop") return FaultKind::kDrop;
  if (name == "500") return FaultKind::kHttp500;
  if (name == "nonjson") return FaultKind::kNonJson;
  if (name == "expired") return FaultKind::kExpired;
  if (name == "404") return FaultKind::kNotFound;
  if (name == "slow") return FaultKind::kSlow;
  return std::nullopt;
}

void CutBody(httplib::Response& res, size_t limit) {
  if (!res.body.empty()) {
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    res.content_length_ = body->size();
    res.content_provider_ = [body, limit](size_t offset, size_t length, httplib::DataSink& sink) {
      if (offset >= limit) return false;
      const size_t n = std::min(length, limit - offset);
      sink.write(body->data() + offset, n);
      return false;
    };
    return;
  }
  if (!res.content_provider_) return;
  auto inner = std::move(res.content_provider_);
  auto sent = std::make_shared<size_t>(0);
  res.content_provider_ = [inner, sent, limit](size_t offset, size_t length, httplib::DataSink& sink) {
    bool cut = false;
    httplib::DataSink proxy;
    proxy.is_writable = sink.is_writable;
    proxy.done = sink.done;
    proxy.write = [&](const char* d, size_t n) {
      const size_t room = limit > *sent ? limit - *sent : 0;
      const size_t take = std::min(n, room);
      if (take > 0) sink.write(d, take);
      *sent += take;
      if (take < n) cut = true;
      return !cut;
    };
    const bool ok = inner(offset, length, proxy);
    return ok && !cut && *sent < limit;
  };
}

// Sends the body at `rate` bytes a second: each write goes out in pieces of a tenth of a
// second's worth, each piece no earlier than the rate allows since the first one. A
// client that goes away ends the pacing with the reply.
void PaceBody(httplib::Response& res, int64_t rate) {
  if (!res.body.empty()) {
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    res.content_length_ = body->size();
    res.content_provider_ = [body](size_t offset, size_t length, httplib::DataSink& sink) {
      if (offset >= body->size()) return false;
      return sink.write(body->data() + offset, std::min(length, body->size() - offset));
    };
  }
  if (!res.content_provider_) return;
  struct Pace {
    std::chrono::steady_clock::time_point start;
    int64_t sent = 0;
  };
  auto inner = std::move(res.content_provider_);
  auto pace = std::make_shared<Pace>();
  const size_t piece = static_cast<size_t>(std::max<int64_t>(1, rate / 10));
  res.content_provider_ = [inner, pace, piece, rate](size_t offset, size_t length, httplib::DataSink& sink) {
    httplib::DataSink proxy;
    proxy.is_writable = sink.is_writable;
    proxy.done = sink.done;
    proxy.write = [&](const char* d, size_t n) {
      if (pace->sent == 0) pace->start = std::chrono::steady_clock::now();
      for (size_t at = 0; at < n;) {
        const size_t take = std::min(piece, n - at);
        std::this_thread::sleep_until(pace->start + std::chrono::microseconds((pace->sent + static_cast<int64_t>(take)) *
                                                                              1000000 / rate));
        if (!sink.write(d + at, take)) return false;
        pace->sent += static_cast<int64_t>(take);
        at += take;
      }
      return true;
    };
    return inner(offset, length, proxy);
  };
}

}  // namespace

bool FaultInjector::Arm(const std::string& prefix, const std::string& kind, int count, int64_t value) {
  const auto k = KindOf(kind);
  if (!k || count <= 0 || prefix.empty() || prefix[0] != '/') return false;
  if (*k == FaultKind::kSlow && value <= 0) return false;
  std::lock_guard lock(mutex_);
  // A prefix copied from a signed address names the same file as the unsigned one.
  armed_.push_back({UnsignedPath(prefix), Fault{*k, value}, count});
  return true;
}

void FaultInjector::Clear() {
  std::lock_guard lock(mutex_);
  armed_.clear();
}

std::optional<Fault> FaultInjector::Take(const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto it = armed_.begin(); it != armed_.end(); ++it) {
    if (path.compare(0, it->prefix.size(), it->prefix) != 0) continue;
    const Fault f = it->fault;
    if (--it->remaining == 0) armed_.erase(it);
    return f;
  }
  return std::nullopt;
}

httplib::Server::HandlerResponse FaultInjector::BeforeRouting(const httplib::Request& req, httplib::Response& res) {
  tDropAfter = -1;
  tBytesPerSecond = 0;
  if (req.path.rfind("/admin/", 0) == 0) return httplib::Server::HandlerResponse::Unhandled;
  // Signed addresses are matched without their token, so a prefix names the file.
  const auto fault = Take(UnsignedPath(req.path));
  if (!fault) return httplib::Server::HandlerResponse::Unhandled;
  switch (fault->kind) {
    case FaultKind::kDelay:
      std::this_thread::sleep_for(std::chrono::milliseconds(fault->value));
      return httplib::Server::HandlerResponse::Unhandled;
    case FaultKind::kDrop:
      tDropAfter = fault->value < 0 ? 0 : fault->value;
      return httplib::Server::HandlerResponse::Unhandled;
    case FaultKind::kSlow:
      tBytesPerSecond = fault->value;
      return httplib::Server::HandlerResponse::Unhandled;
    case FaultKind::kHttp500:
      res.status = 500;
      res.set_content("<html><head><title>500 Internal Server Error</title></head>"
                      "<body><h1>500 Internal Server Error</h1></body></html>", "text/html");
      return httplib::Server::HandlerResponse::Handled;
    case FaultKind::kNonJson:
      res.status = 200;
      res.set_content("service temporarily unavailable", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    case FaultKind::kExpired:
      SetEnvelope(res, kCodeTokenExpired, kMsgTokenExpired);
      return httplib::Server::HandlerResponse::Handled;
    case FaultKind::kNotFound:
      res.status = 404;
      res.set_content("Not Found", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

void FaultInjector::AfterRouting(httplib::Response& res) {
  if (tBytesPerSecond > 0) PaceBody(res, tBytesPerSecond);
  tBytesPerSecond = 0;
  if (tDropAfter < 0) return;
  CutBody(res, static_cast<size_t>(tDropAfter));
  tDropAfter = -1;
}
