// qalm-demo-server: the demo school over HTTPS on 127.0.0.1. Prints
// "listening https://127.0.0.1:PORT" once it accepts connections and serves until
// SIGTERM or SIGINT.
#include <openssl/rand.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "connection_guard.h"
#include "envelope.h"
#include "fault_injector.h"
#include "guess_throttle.h"
#include "route_module.h"
#include "school.h"
#include "server_context.h"
#include "server_db.h"

#ifndef QALM_SERVER_SOURCE_DIR
#define QALM_SERVER_SOURCE_DIR "."
#endif
#ifndef QALM_SERVER_AES_KEY
#define QALM_SERVER_AES_KEY ""
#endif

namespace {

// Cap for bodies the library reads by itself; PostForm routes count their own bodies against their
// own caps.
constexpr size_t kMaxPayload = 8 * 1024 * 1024;  // avatars and forms; larger bodies get 413
// Also used as the guard's idle timeout below.
constexpr time_t kKeepAliveSeconds = 2;

struct Options {
  std::string dataDir, assetsDir, sourceDir = QALM_SERVER_SOURCE_DIR, aesKey = QALM_SERVER_AES_KEY;
  int port = 0;
  bool admin = false;
  long long tokenTtl = 86400;
  long long urlTtl = 21600;       // signed file addresses
  long long playAuthTtl = 7200;
  int workers = 64;           // more than one peer may hold, so one peer cannot take them all
  // Must stay below workers (checked in ParseArgs).
  int perPeer = 16;
  long long headTimeoutMs = 10000;
  long long bodyTimeoutMs = 30000;
};

int Usage() {
  std::fprintf(stderr,
               "usage: qalm-demo-server --data DIR --assets DIR --port N [--admin] [--token-ttl SECONDS]\n"
               "                        [--aes-key KEY] [--source DIR] [--url-ttl SECONDS] [--playauth-ttl SECONDS]\n"
               "                        [--workers N] [--per-peer N]\n"
               "                        [--head-timeout-ms MS] [--body-timeout-ms MS]\n");
  return 2;
}

// Each value flag takes the next argument; a missing value or an unknown flag fails. Numbers go
// through atoi/atoll, so "abc" reads as 0: accepted for --port (any free port) but failing every
// other numeric check.
bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--admin") o.admin = true;
    else if (a == "--data") { if (!next(o.dataDir)) return false; }
    else if (a == "--assets") { if (!next(o.assetsDir)) return false; }
    else if (a == "--source") { if (!next(o.sourceDir)) return false; }
    else if (a == "--aes-key") { if (!next(o.aesKey)) return false; }
    else if (a == "--port") { if (!next(v)) return false; o.port = std::atoi(v.c_str()); }
    else if (a == "--token-ttl") { if (!next(v)) return false; o.tokenTtl = std::atoll(v.c_str()); }
    else if (a == "--url-ttl") { if (!next(v)) return false; o.urlTtl = std::atoll(v.c_str()); }
    else if (a == "--playauth-ttl") { if (!next(v)) return false; o.playAuthTtl = std::atoll(v.c_str()); }
    else if (a == "--workers") { if (!next(v)) return false; o.workers = std::atoi(v.c_str()); }
    else if (a == "--per-peer") { if (!next(v)) return false; o.perPeer = std::atoi(v.c_str()); }
    else if (a == "--head-timeout-ms") { if (!next(v)) return false; o.headTimeoutMs = std::atoll(v.c_str()); }
    else if (a == "--body-timeout-ms") { if (!next(v)) return false; o.bodyTimeoutMs = std::atoll(v.c_str()); }
    else return false;
  }
  // port 0 is allowed and means binding to any free port later in main.
  return !o.dataDir.empty() && !o.assetsDir.empty() && o.port >= 0 && o.port < 65536 && o.tokenTtl > 0 && o.urlTtl > 0 && o.playAuthTtl > 0 &&
         o.workers > 0 && o.workers <= 1024 && o.perPeer > 0 && o.perPeer < o.workers && o.headTimeoutMs > 0 &&
         o.bodyTimeoutMs > 0;
}

// Two hex characters per byte: RandomHex(32) gives 64 characters.
std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// The only methods allowed to carry a body; a body on any other method is refused before routing.
bool TakesBody(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// A body sent to a path no route takes is never read: the library would otherwise read
// it whole (chunked bodies without any cap) before answering 404.
void RefuseUnroutedBodies(httplib::Server& server) {
  // reader is never called, so the body stays unread and the connection must close.
  auto refuse = [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader&) {
    res.status = 404;
    res.set_header("Connection", "close");
  };
  server.Post(".*", refuse);
  server.Put(".*", refuse);
  server.Patch(".*", refuse);
  server.Delete(".*", refuse);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, opt)) return Usage();
  // Checked after parsing so a bad key gets its own message rather than the usage text.
  if (opt.aesKey.size() != 16) {
    std::fprintf(stderr, "qalm-demo-server: the AES key must have 16 characters\n");
    return 2;
  }

  // Signals are taken by sigwait on the main thread; every server thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Blocked before any thread starts, so every server thread inherits the mask and sigwait on the
  // main thread is the only receiver.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a peer that has gone away then fails the write instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  std::error_code ec;
  // Errors are ignored here; a missing directory shows up as a failure of db.Open.
  std::filesystem::create_directories(opt.dataDir, ec);
  ServerDb db;
  if (!db.Open(opt.dataDir + "/school.db")) {
    std::fprintf(stderr, "qalm-demo-server: database: %s\n", db.error().c_str());
    return 1;
  }
  School school;
  std::string error;
  if (!school.Load(opt.sourceDir + "/fixtures/school.json", error)) {
    std::fprintf(stderr, "qalm-demo-server: %s\n", error.c_str());
    return 1;
  }
  FaultInjector faults;
  GuessThrottle guesses;
  // The base address stays empty until the port is known; the two RandomHex values are fresh on
  // every run.
  ServerContext ctx{opt.dataDir,  opt.assetsDir, opt.sourceDir, "",    RandomHex(32), RandomHex(32),
                    opt.aesKey,   opt.tokenTtl,  opt.urlTtl,    opt.playAuthTtl, opt.admin, faults, db, guesses, school};

  const std::string cert = opt.assetsDir + "/server.pem";
  const std::string key = opt.assetsDir + "/server-key.pem";
  httplib::SSLServer server(cert.c_str(), key.c_str());
  if (!server.is_valid()) {
    std::fprintf(stderr, "qalm-demo-server: cannot load %s and %s (run server/scripts/prepare)\n",
                 cert.c_str(), key.c_str());
    return 1;
  }
  server.set_payload_max_length(kMaxPayload);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  // Small replies must not wait for a delayed ACK before the next request goes out.
  server.set_tcp_nodelay(true);
  const int workers = opt.workers;
  // Every connection is handled by this fixed pool of workers threads.
  server.new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
  ConnectionGuard::Limits limits;
  limits.headTimeout = std::chrono::milliseconds(opt.headTimeoutMs);
  limits.bodyTimeout = std::chrono::milliseconds(opt.bodyTimeoutMs);
  limits.idleTimeout = std::chrono::seconds(kKeepAliveSeconds);
  limits.perPeer = opt.perPeer;
  ConnectionGuard guard(limits);
  guard.Install(server);
  // The guard sees the head first, then bodies on methods without routes are refused, and only
  // then can the fault injector act.
  server.set_pre_routing_handler([&guard, &faults](const httplib::Request& req, httplib::Response& res) {
    guard.OnHead(req);
    // The library would read a body sent with GET whole, without a cap; no route takes one.
    if (!TakesBody(req.method) && ConnectionGuard::ExpectsBody(req)) {
      res.status = 400;
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    return faults.BeforeRouting(req, res);
  });
  server.set_post_routing_handler([&guard, &faults](const httplib::Request& req, httplib::Response& res) {
    guard.OnReplying(req);
    faults.AfterRouting(res);
  });
  // The logger runs after each reply, so it marks the end of a request for the guard.
  server.set_logger([&guard](const httplib::Request& req, const httplib::Response&) { guard.OnReplied(req); });
  // Errors without a body of their own: API paths answer with the envelope, so a
  // client always gets JSON from /api/.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    // Only errors without a body of their own on /api/ paths are rewritten; everything else keeps
    // the library's reply.
    if (!res.body.empty() || res.content_provider_ || req.path.rfind("/api/", 0) != 0) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    // Saved and restored because SetEnvelope may change the status; a 413 gets the
    // upload-too-large message, any other status the generic one.
    const int status = res.status;
    SetEnvelope(res, status, status == 413 ? "上传文件过大" : "请求无效");
    res.status = status;
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    SetEnvelope(res, 503, "服务器内部错误");
  });

  int port = opt.port;
  // bind_to_any_port returns the chosen port or a value <= 0; a failed fixed bind sets -1, so one
  // test covers both.
  if (port == 0) port = server.bind_to_any_port("127.0.0.1");
  else if (!server.bind_to_port("127.0.0.1", port)) port = -1;
  if (port <= 0) {
    std::fprintf(stderr, "qalm-demo-server: cannot listen on 127.0.0.1:%d\n", opt.port);
    return 1;
  }
  // Set before the route modules run so they see the real address.
  ctx.baseUrl = "https://127.0.0.1:" + std::to_string(port);

  for (const RouteModule& m : RegisteredRouteModules()) m.fn(server, ctx);
  // Registered after every module's routes, so these catch-all patterns only take paths no earlier
  // route took.
  RefuseUnroutedBodies(server);
  const std::string web = opt.sourceDir + "/web";
  // Static files are served only when the web folder exists.
  if (std::filesystem::is_directory(web, ec)) server.set_mount_point("/", web);

  std::printf("listening %s\n", ctx.baseUrl.c_str());
  // Flushed so a process reading stdout through a pipe sees the line at once.
  std::fflush(stdout);

  // Serving runs on its own thread while main waits for a stop signal, then stops the server and
  // joins before the objects the handlers reference go away.
  std::thread serving([&server] { server.listen_after_bind(); });
  int sig = 0;
  sigwait(&stopSignals, &sig);
  server.stop();
  serving.join();
  return 0;
}
