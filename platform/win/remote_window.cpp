// Windows of other processes over Unix sockets. Only the same user can connect (the
// folder is private and every peer's uid is checked with SO_PEERCRED), and only
// well-formed post requests of application messages are accepted.
#include "win/remote_window.h"

#include <dirent.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

#include "win/diag.h"
#include "win/message.h"
#include "win/native_window.h"

namespace win::detail {
namespace {

// A request line longer than this, with no newline, is refused. The limit also caps how much one
// connection can buffer.
constexpr size_t kMaxRequest = 128;
// Connections past this count are accepted and closed at once.
constexpr size_t kMaxConnections = 8;
// A connection that sends no complete line within this time is closed without a reply.
constexpr guint kRequestTimeoutMs = 2000;
constexpr int kClientTimeoutSec = 2;
constexpr UINT kFirstRemoteMessage = 0x0400;  // WM_USER
constexpr UINT kLastRemoteMessage = 0xBFFF;

// A 64-bit hash that folds in each byte with xor and then a multiply. Used to turn titles, and
// class names that are not plain, into fixed-width file name parts.
uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Always 16 lowercase hex digits, zero-padded; the buffer holds them plus the NUL.
std::string Hex16(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Only names of 1 to 40 ASCII letters, digits, '_' or '.' may go into a socket file name as they
// are.
bool PlainName(const std::string& s) {
  if (s.empty() || s.size() > 40) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Example: "Main" stays "Main", while "Main Window" (it has a space) becomes "h" followed by 16
// hex digits.
std::string ClassPart(const std::string& className) {
  return PlainName(className) ? className : "h" + Hex16(Fnv1a(className));
}

// Fails when the path and its NUL do not fit sun_path. The copy takes the NUL too.
bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// False when the credentials cannot be read, so such a peer counts as foreign.
bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

// A connected client socket with time-outs, or -1.
int ConnectTo(const std::string& path) {
  // The send and receive time-outs bound how long SendPostRequest can block on a peer that does
  // not answer. A socket whose server runs as another user is closed and refused as well.
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval tv{kClientTimeoutSec, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !PeerIsUs(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

template <class T>
bool ParseNumber(std::string_view text, T* out) {
  // The whole text must be one number: "12x" fails on the end check. An unsigned target rejects a
  // leading '-'.
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Uses XDG_RUNTIME_DIR only when it is an absolute path to an existing directory, else a per-uid
// folder under /tmp. Returns the folder with a trailing '/', or empty after logging why.
std::string RemoteSocketDir() {
  std::string dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) {
    dir = std::string(runtime) + "/qalm";
  } else {
    dir = "/tmp/qalm-" + std::to_string(getuid());
  }
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    Diag(DiagLevel::Error, "cannot create the window socket folder " + dir + ": " + std::strerror(errno));
    return {};
  }
  // lstat refuses a symbolic link. The folder must be owned by this user and have no group or
  // other permission bits, even if it was created earlier by someone else.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    Diag(DiagLevel::Error, "the window socket folder " + dir + " is not a private folder of this user");
    return {};
  }
  return dir + "/";
}

// Example: class "Tip" gives "Tip-" followed by the 16 hex digits of the title's hash and ".sock".
// Windows with the same class and title share one name.
std::string RemoteSocketName(const std::string& className, const std::string& title) {
  return ClassPart(className) + "-" + Hex16(Fnv1a(title)) + ".sock";
}

// Accepts exactly "POST <message> <wParam> <lParam>" with single spaces. "POST 1024 5 -3" gives
// 1024, 5, -3. A double space yields an empty field, which ParseNumber rejects, and a fourth field
// fails the last-field check. The caller passes the line without its newline.
bool ParsePostRequest(std::string_view line, UINT* message, WPARAM* wParam, LPARAM* lParam) {
  constexpr std::string_view kVerb = "POST ";
  if (line.substr(0, kVerb.size()) != kVerb) return false;
  line.remove_prefix(kVerb.size());
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    const size_t space = line.find(' ');
    if (i < 2) {
      if (space == std::string_view::npos) return false;
      parts[i] = line.substr(0, space);
      line.remove_prefix(space + 1);
    } else {
      if (space != std::string_view::npos) return false;
      parts[i] = line;
    }
  }
  unsigned long long msg = 0, wp = 0;
  long long lp = 0;
  if (!ParseNumber(parts[0], &msg) || !ParseNumber(parts[1], &wp) || !ParseNumber(parts[2], &lp)) return false;
  // Only application-defined messages in this range may be posted from another process.
  if (msg < kFirstRemoteMessage || msg > kLastRemoteMessage) return false;
  *message = static_cast<UINT>(msg);
  *wParam = static_cast<WPARAM>(wp);
  *lParam = static_cast<LPARAM>(lp);
  return true;
}

// Succeeds only when the whole line is sent and the reply begins with "OK\n"; "ERR\n", a time-out
// or a closed socket give false.
bool SendPostRequest(const std::string& path, UINT message, WPARAM wParam, LPARAM lParam) {
  const int fd = ConnectTo(path);
  if (fd < 0) return false;
  const std::string line = "POST " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                           std::to_string(static_cast<long long>(lParam)) + "\n";
  bool ok = send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  char reply[8] = {};
  ok = ok && recv(fd, reply, sizeof reply - 1, 0) >= 3 && std::strncmp(reply, "OK\n", 3) == 0;
  close(fd);
  return ok;
}

struct RemoteListener::Connection {
  RemoteListener* owner = nullptr;
  int fd = -1;
  guint watch = 0;
  guint timeout = 0;
  std::string buffer;
};

RemoteListener::RemoteListener(HWND hwnd, std::string path, int fd) : hwnd_(hwnd), path_(std::move(path)), fd_(fd) {}

// Returns null when the socket cannot be bound or when a live window already listens on this path.
// In both cases the window stays without a listener.
std::unique_ptr<RemoteListener> RemoteListener::Start(HWND hwnd, const std::string& path) {
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) {
    Diag(DiagLevel::Error, "window socket path too long: " + path);
    return nullptr;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  auto bindIt = [&] { return bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0; };
  bool bound = bindIt();
  // A path that is in use but does not accept a connection is a leftover file, so it is removed
  // and the bind is tried once more.
  if (!bound && errno == EADDRINUSE) {
    const int probe = ConnectTo(path);
    if (probe >= 0) {
      // Another live window of that class and title (several tips may be open at
      // once): the first one answers for all of them.
      close(probe);
      close(fd);
      return nullptr;
    }
    unlink(path.c_str());  // left behind by a process that ended without cleaning up
    bound = bindIt();
  }
  if (!bound || listen(fd, 8) != 0) {
    Diag(DiagLevel::Error, "cannot listen on " + path + ": " + std::strerror(errno));
    close(fd);
    return nullptr;
  }
  // The socket file is made readable and writable by its owner only. The private folder is the
  // other guard.
  chmod(path.c_str(), 0600);
  std::unique_ptr<RemoteListener> listener(new RemoteListener(hwnd, path, fd));
  struct stat st {};
  // The inode is recorded so the destructor can tell whether the file at path_ is still this
  // socket. It differs when another process removed it as stale and bound its own.
  if (stat(path.c_str(), &st) == 0) listener->inode_ = st.st_ino;
  // The listener's address is stable because it lives in a unique_ptr, so it can serve as the
  // callback data.
  listener->source_ = g_unix_fd_add(fd, G_IO_IN, &RemoteListener::OnAccept, listener.get());
  return listener;
}

// Close erases the connection it is given, so taking the last one each time empties the vector.
RemoteListener::~RemoteListener() {
  while (!connections_.empty()) Close(connections_.back().get());
  if (source_) g_source_remove(source_);
  close(fd_);
  // Remove the socket only while it is still ours.
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0 && st.st_ino == inode_) unlink(path_.c_str());
}

// A failed accept leaves the listener running. Every connection gets a read watch and a time-out,
// whichever fires first closes it.
gboolean RemoteListener::OnAccept(gint fd, GIOCondition, gpointer self) {
  auto* listener = static_cast<RemoteListener*>(self);
  const int cfd = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (cfd < 0) return G_SOURCE_CONTINUE;
  if (!PeerIsUs(cfd) || listener->connections_.size() >= kMaxConnections) {
    close(cfd);
    return G_SOURCE_CONTINUE;
  }
  auto c = std::make_unique<Connection>();
  c->owner = listener;
  c->fd = cfd;
  c->watch = g_unix_fd_add(cfd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &RemoteListener::OnReadable, c.get());
  c->timeout = g_timeout_add(kRequestTimeoutMs, &RemoteListener::OnTimeout, c.get());
  listener->connections_.push_back(std::move(c));
  return G_SOURCE_CONTINUE;
}

gboolean RemoteListener::OnReadable(gint fd, GIOCondition, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  RemoteListener* listener = c->owner;
  char buf[kMaxRequest];
  // The read size shrinks as the buffer fills, so the buffer never holds more than kMaxRequest
  // bytes. Once it is full the request is answered and closed, so a read of length 0 never
  // happens.
  const ssize_t n = recv(fd, buf, kMaxRequest - c->buffer.size(), 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  if (n <= 0) {
    listener->Close(c);
    return G_SOURCE_REMOVE;
  }
  c->buffer.append(buf, static_cast<size_t>(n));
  const size_t end = c->buffer.find('\n');
  // Waits for more data until a newline arrives or the buffer is full; a full buffer without a
  // newline is refused.
  if (end == std::string::npos && c->buffer.size() < kMaxRequest) return G_SOURCE_CONTINUE;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool ok = end != std::string::npos &&
            ParsePostRequest(std::string_view(c->buffer).substr(0, end), &message, &wParam, &lParam);
  if (ok) {
    // The reply is OK only when PostMessage accepted the message for this window.
    ok = PostMessage(listener->hwnd_, message, wParam, lParam);
  } else {
    Diag(DiagLevel::Error, "refused a malformed request on " + listener->path_);
  }
  const char* reply = ok ? "OK\n" : "ERR\n";
  (void)send(fd, reply, std::strlen(reply), MSG_NOSIGNAL);
  // Close frees c, so nothing touches it after this.
  listener->Close(c);
  return G_SOURCE_REMOVE;
}

gboolean RemoteListener::OnTimeout(gpointer data) {
  auto* c = static_cast<Connection*>(data);
  // Cleared first so that Close does not remove the source that is now running.
  c->timeout = 0;  // this source ends with the return below
  c->owner->Close(c);
  return G_SOURCE_REMOVE;
}

// Removes the connection's GLib sources and closes its socket, then erases its entry, which frees
// the Connection.
void RemoteListener::Close(Connection* c) {
  if (c->watch) g_source_remove(c->watch);
  if (c->timeout) g_source_remove(c->timeout);
  close(c->fd);
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->get() == c) {
      connections_.erase(it);
      break;
    }
  }
}

// Child, unnamed and destroyed windows want no listener. A listener whose path already ends in the
// wanted name is kept. Otherwise it is replaced, for example when the title changes, since the
// title is part of the name.
void UpdateRemoteListener(NativeWindow* w) {
  const std::string wanted = (w->child || w->className.empty() || w->destroyed)
                                 ? std::string()
                                 : RemoteSocketName(w->className, w->title);
  if (w->listener && !wanted.empty() && w->listener->Path().size() >= wanted.size() &&
      w->listener->Path().compare(w->listener->Path().size() - wanted.size(), wanted.size(), wanted) == 0) {
    return;
  }
  w->listener.reset();
  if (wanted.empty()) return;
  const std::string dir = RemoteSocketDir();
  if (!dir.empty()) w->listener = RemoteListener::Start(w->hwnd, dir + wanted);
}

HWND FindRemoteWindow(const std::string& className, const std::string& title) {
  const std::string dir = RemoteSocketDir();
  if (dir.empty()) return nullptr;
  std::vector<std::string> candidates;
  if (!className.empty() && !title.empty()) {
    candidates.push_back(RemoteSocketName(className, title));
  } else if (DIR* d = opendir(dir.c_str())) {
    // With only a class, names must start with its part; with only a title, they must end with its
    // hash part. With neither, every socket file in the folder is a candidate.
    const std::string prefix = className.empty() ? std::string() : ClassPart(className) + "-";
    const std::string suffix = title.empty() ? std::string() : "-" + Hex16(Fnv1a(title)) + ".sock";
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() < 22 || name.compare(name.size() - 5, 5, ".sock") != 0) continue;
      // Example: prefix "Tip-" requires exactly 4 + 21 characters, so "Tip-x-….sock" from a class
      // "Tip-x" does not match class "Tip".
      if (!prefix.empty() && (name.size() != prefix.size() + 21 || name.compare(0, prefix.size(), prefix) != 0))
        continue;
      if (!suffix.empty() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
      candidates.push_back(name);
    }
    closedir(d);
  }
  // One handle per socket, so that finding a window twice gives the same handle.
  static std::map<std::string, HWND> known;
  // The first candidate that accepts a connection wins, in the order readdir lists them. Sockets
  // that refuse are skipped.
  for (const std::string& name : candidates) {
    const std::string path = dir + name;
    const int probe = ConnectTo(path);
    if (probe < 0) continue;
    close(probe);
    auto it = known.find(path);
    // An earlier handle for this path is reused while it is still registered; otherwise a new
    // remote handle is made and recorded.
    if (it != known.end() && IsWindow(it->second)) return it->second;
    HWND h = RegisterRemoteWindow(
        [path](UINT message, WPARAM wParam, LPARAM lParam) { return SendPostRequest(path, message, wParam, lParam); });
    known[path] = h;
    return h;
  }
  return nullptr;
}

}  // namespace win::detail
