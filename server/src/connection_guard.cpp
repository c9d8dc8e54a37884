// The guard is reached from OpenSSL callbacks through the TLS context's ex-data and from
// the request through its TLS object; the per-connection record lives in the guard's map.
#include "connection_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

namespace {

// Index of the guard pointer in the TLS context's ex-data.
int GuardCtxIndex() {
  // A function-local static, so the index is taken once, on first use, and Install and
  // InfoCallback read the same slot.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// An empty string results when getpeername fails or the family is neither IPv4 nor IPv6, and all
// such connections then share one perPeer_ entry.
std::string PeerOf(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr, text, sizeof text);
  } else if (addr.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr, text, sizeof text);
  }
  return text;
}

}  // namespace

bool ConnectionGuard::ExpectsBody(const httplib::Request& req) {
  // Content-Length counts only when it is not the literal "0", so "00" still counts as a body.
  return req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos ||
         (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

ConnectionGuard::ConnectionGuard(Limits limits) : limits_(limits) {
  // this is handed back as argp to FreeCallback when a TLS object that holds a value in this slot
  // is freed.
  exIndex_ = SSL_get_ex_new_index(0, this, nullptr, nullptr, &ConnectionGuard::FreeCallback);
  watcher_ = std::thread([this] { Watch(); });
}

ConnectionGuard::~ConnectionGuard() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the mutex so Watch sees it once woken; join then waits for its loop to
    // end.
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

void ConnectionGuard::Install(httplib::SSLServer& server) {
  SSL_CTX* ctx = server.ssl_context();
  SSL_CTX_set_ex_data(ctx, GuardCtxIndex(), this);
  SSL_CTX_set_info_callback(ctx, &ConnectionGuard::InfoCallback);
}

void ConnectionGuard::InfoCallback(const SSL* ssl, int where, int) {
  if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
  auto* guard = static_cast<ConnectionGuard*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), GuardCtxIndex()));
  // A slot that is already set means this connection was registered at its first handshake.
  if (guard == nullptr || SSL_get_ex_data(ssl, guard->exIndex_) != nullptr) return;  // renegotiation
  guard->Register(const_cast<SSL*>(ssl));
}

void ConnectionGuard::FreeCallback(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void* argp) {
  if (ptr == nullptr || argp == nullptr) return;
  // The slot holds the connection's id, not a pointer. A null value means it was never registered.
  static_cast<ConnectionGuard*>(argp)->Forget(reinterpret_cast<uintptr_t>(ptr));
}

void ConnectionGuard::Register(SSL* ssl) {
  const int fd = SSL_get_fd(ssl);
  if (fd < 0) return;
  std::lock_guard lock(mutex_);
  // Ids start at 1, so a registered slot is never null, and the unset slot read as 0 in
  // SetDeadline matches no entry.
  const uint64_t id = nextId_++;
  Conn& c = conns_[id];
  c.fd = fd;
  c.peer = PeerOf(fd);
  c.deadline = Clock::now() + limits_.headTimeout;
  // The count rises even for a refused connection, and Forget lowers it when the TLS object is
  // freed. With perPeer 16, the 17th connection from one address is shut down.
  if (++perPeer_[c.peer] > limits_.perPeer) {
    // Over the peer's share: refused before the handshake reads anything.
    ::shutdown(fd, SHUT_RDWR);
    c.cut = true;
  }
  SSL_set_ex_data(ssl, exIndex_, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
}

void ConnectionGuard::Forget(uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto it = conns_.find(id);
  if (it == conns_.end()) return;
  const auto peer = perPeer_.find(it->second.peer);
  // The entry for an address is removed when its last connection goes, so the map holds only
  // addresses that have live connections.
  if (peer != perPeer_.end() && --peer->second <= 0) perPeer_.erase(peer);
  conns_.erase(it);
}

void ConnectionGuard::SetDeadline(const httplib::Request& req, Clock::time_point deadline) {
  if (req.ssl == nullptr) return;
  const auto id = reinterpret_cast<uintptr_t>(SSL_get_ex_data(req.ssl, exIndex_));
  std::lock_guard lock(mutex_);
  const auto it = conns_.find(id);
  if (it != conns_.end()) it->second.deadline = deadline;
}

void ConnectionGuard::OnHead(const httplib::Request& req) {
  // After the head, a request that announces a body gets the body time-out. Any other request has
  // no deadline until its reply is written.
  SetDeadline(req, ExpectsBody(req) ? Clock::now() + limits_.bodyTimeout : Clock::time_point::max());
}

void ConnectionGuard::OnReplying(const httplib::Request& req) {
  // Writing is bounded by the server's write time-out instead: a large download may
  // take as long as it needs while the client keeps reading.
  SetDeadline(req, Clock::time_point::max());
}

void ConnectionGuard::OnReplied(const httplib::Request& req) {
  // A kept connection gets the idle wait plus the head time for its next request: 2000 + 10000 ms
  // with the defaults.
  SetDeadline(req, Clock::now() + limits_.idleTimeout + limits_.headTimeout);
}

void ConnectionGuard::Watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto now = Clock::now();
    for (auto& [id, c] : conns_) {
      // A connection already cut is skipped, so each socket is shut down once, and its entry stays
      // until Forget.
      if (!c.cut && c.deadline <= now) {
        ::shutdown(c.fd, SHUT_RDWR);
        c.cut = true;
      }
    }
    // Deadlines are checked every 100 ms, or sooner on notify, so a cut can come up to about 100
    // ms late.
    wake_.wait_for(lock, std::chrono::milliseconds(100));
  }
}
